/*
 * Answers window queries, reads window pixels and sends pointer input by talking to an X server
 * through xcb. XcbDesktop owns the connection and looks up the root window, pixel layouts, XTest
 * and atoms once, in its constructor; the window system, capture and input classes hold it by
 * shared_ptr, so the connection closes when the last holder goes. If connecting fails, the root
 * stays XCB_WINDOW_NONE and queries turn that into empty answers, nullopt or a refusal text.
 * Queries block on a server round trip, while raising, mapping and wheel requests are queued and
 * then flushed by sync(). makeBridgePlatform puts the three on one connection and adds the PNG
 * encoder and the automation that opens no element.
 */
#include "host/linux/xcb_desktop.h"

#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/stock_grid_scan.h"
#include "host/window_capture.h"

namespace brivel {
namespace {

// xcb hands out replies as malloc blocks that the caller must release with free(), so the default
// delete of unique_ptr would be wrong here.
template <typename T>
struct FreeReply {
  void operator()(T* reply) const { std::free(reply); }
};
// Null stands for a request that failed or a lost connection, so callers test it before reading a
// field.
template <typename T>
using Reply = std::unique_ptr<T, FreeReply<T>>;

// Compared with the first item of the property, where ICCCM puts the window's state; 1 there would
// be a normal window.
constexpr std::uint32_t kIconicState = 3;  // WM_STATE
// One read returns at most 65536 * 4 = 262144 bytes; a longer property is cut at that point.
constexpr std::uint32_t kPropertyLimit = 1 << 16;  // 32-bit units read of one property

}  // namespace

// Sits outside the unnamed namespace because the header declares it by name for the factory
// functions. Copying is deleted, since two owners would disconnect the same connection twice.
class XcbDesktop {
 public:
  // Both early returns leave root_ at XCB_WINDOW_NONE, which is what connected() tests.
  // xcb_connect returns an object even on failure, so the error has to be asked for rather than
  // tested as null.
  XcbDesktop() {
    connection_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection_) != 0) return;
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
    if (screen == nullptr) return;
    root_ = screen->root;
    lsbFirst_ = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem > 0; xcb_format_next(&formats)) {
      if (formats.data->depth == 24 || formats.data->depth == 32) bits_[formats.data->depth == 24 ? 0 : 1] = formats.data->bits_per_pixel;
    }
    // This reply belongs to xcb's own cache for the connection and must not be freed, hence a
    // plain pointer instead of Reply.
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(connection_, &xcb_test_id);
    hasXTest_ = xtest != nullptr && xtest->present != 0;
    // The order must match enum Atom, because the index in this list is the index in atoms_:
    // "WM_STATE" stands at 6, as does IcccmState. A name added here without an enumerator would be
    // written past the end of atoms_.
    const char* names[] = {"_NET_CLIENT_LIST", "_NET_WM_NAME", "UTF8_STRING", "_NET_WM_PID", "_NET_WM_STATE",
                           "_NET_WM_STATE_HIDDEN", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_UTILITY",
                           "_NET_WM_WINDOW_TYPE_TOOLBAR", "_NET_WM_WINDOW_TYPE_MENU", "_NET_ACTIVE_WINDOW"};
    xcb_intern_atom_cookie_t cookies[std::size(names)];
    // All requests go out before the first reply is awaited, so the lookups share roughly one
    // round trip instead of taking one per name.
    for (std::size_t i = 0; i < std::size(names); ++i) {
      cookies[i] = xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(names[i])), names[i]);
    }
    for (std::size_t i = 0; i < std::size(names); ++i) {
      Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection_, cookies[i], nullptr));
      // A failed lookup is stored as XCB_ATOM_NONE, which property() refuses, so the feature reads
      // as absent.
      atoms_[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
  }
  ~XcbDesktop() { xcb_disconnect(connection_); }
  XcbDesktop(const XcbDesktop&) = delete;
  XcbDesktop& operator=(const XcbDesktop&) = delete;

  // Indexes atoms_ in the order of the constructor's name list. AtomCount must stay last, as it
  // gives the array its size.
  enum Atom {
    ClientList, WmName, Utf8String, WmPid, WmState, WmStateHidden, IcccmState, WindowType, TypeUtility, TypeToolbar,
    TypeMenu, ActiveWindow, AtomCount
  };

  // Tells whether the constructor found a screen. It does not notice a connection lost later; from
  // then on the replies come back null.
  bool connected() const { return root_ != XCB_WINDOW_NONE; }
  xcb_connection_t* c() const { return connection_; }
  xcb_window_t root() const { return root_; }
  xcb_atom_t atom(Atom which) const { return atoms_[which]; }
  bool hasXTest() const { return hasXTest_; }
  // Bits per pixel of a window of this depth in a GetImage reply (0 when unknown).
  int bitsPerPixel(std::uint8_t depth) const { return depth == 24 ? bits_[0] : depth == 32 ? bits_[1] : 0; }
  bool lsbFirst() const { return lsbFirst_; }

  // Null covers no connection, an atom that was not found, a bad window and a property that is not
  // set. When the property exists with another type than the one asked for, the server replies
  // without a value, so length and format still need a look.
  Reply<xcb_get_property_reply_t> property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) const {
    if (!connected() || name == XCB_ATOM_NONE) return nullptr;
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, name, type, 0, kPropertyLimit), nullptr));
    // The server answers a request for a property the window lacks with type None, not with an
    // error.
    if (reply && reply->type == XCB_ATOM_NONE) return nullptr;
    return reply;
  }

  // Reads a property made of 32-bit items: numbers, atoms or window ids. xcb packs them in 4 bytes
  // and gives the length in bytes, so 12 bytes make 3 items. A failed read and an empty property
  // both give an empty list.
  std::vector<std::uint32_t> cardinals(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) const {
    const auto reply = property(window, name, type);
    if (!reply || reply->format != 32) return {};
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return {data, data + xcb_get_property_value_length(reply.get()) / 4};
  }

  // The server reports an error for an id that is no window, which arrives as null; isWindow rests
  // on that.
  Reply<xcb_get_window_attributes_reply_t> attributes(xcb_window_t window) const {
    if (!connected() || window == XCB_WINDOW_NONE) return nullptr;
    return Reply<xcb_get_window_attributes_reply_t>(
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr));
  }

  Reply<xcb_get_geometry_reply_t> geometry(xcb_window_t window) const {
    if (!connected() || window == XCB_WINDOW_NONE) return nullptr;
    return Reply<xcb_get_geometry_reply_t>(
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
  }

  // The server adds up the offsets of the parents, including frames a window manager puts around
  // the window. The point {0, 0} thus gives the screen position of the window's own top left
  // corner.
  std::optional<ScreenPoint> toScreen(xcb_window_t window, ScreenPoint point) const {
    if (!connected() || window == XCB_WINDOW_NONE) return std::nullopt;
    Reply<xcb_translate_coordinates_reply_t> reply(xcb_translate_coordinates_reply(
        connection_,
        xcb_translate_coordinates(connection_, window, root_, static_cast<std::int16_t>(point.x),
                                  static_cast<std::int16_t>(point.y)),
        nullptr));
    if (!reply) return std::nullopt;
    return ScreenPoint{reply->dst_x, reply->dst_y};
  }

  // The child of the root that holds `window`.
  xcb_window_t topLevelOf(xcb_window_t window) const {
    // Climbs one parent per round trip. The limit of 64 steps ends the walk even if windows are
    // being reparented meanwhile; the root itself gives XCB_WINDOW_NONE.
    for (int depth = 0; depth < 64 && window != XCB_WINDOW_NONE && window != root_; ++depth) {
      Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
      if (!tree) return XCB_WINDOW_NONE;
      if (tree->parent == root_) return window;
      window = tree->parent;
    }
    return XCB_WINDOW_NONE;
  }

  // Raises and focuses the window, and asks a window manager, when there is one, to activate it.
  void activate(xcb_window_t window) const {
    if (!connected()) return;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom(ActiveWindow);
    message.data.data32[0] = 1;  // from an application
    message.data.data32[1] = XCB_CURRENT_TIME;
    // EWMH wants this request sent to the root with these two masks, since the window manager is
    // the client that listens for them there. Without a manager the two requests below do the
    // work.
    xcb_send_event(connection_, 0, root_,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    // The stacking mode is the one field in the value mask, so position and size stay as they are.
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(connection_, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    // Refused for a window that is not viewable: the error is the answer, not a fault.
    std::free(xcb_request_check(
        connection_, xcb_set_input_focus_checked(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME)));
  }

  // Waits until the server has handled everything sent so far.
  void sync() const {
    // The server handles one connection's requests in order, so the reply to this small query
    // proves that the earlier ones are done. Waiting also flushes xcb's output buffer. Other
    // clients, such as a window manager, may still be reacting.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  }

 private:
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = XCB_WINDOW_NONE;
  xcb_atom_t atoms_[AtomCount] = {};
  // Slot 0 is for depth 24 and slot 1 for depth 32. A 24-bit pixel often occupies 32 bits in an
  // image, which is why depth alone is not enough to read one.
  int bits_[2] = {0, 0};
  bool lsbFirst_ = true;
  bool hasXTest_ = false;
};

namespace {

// X window ids have 32 bits. A larger handle becomes XCB_WINDOW_NONE instead of being cut to some
// other window's id: 0x100000005 would otherwise turn into window 5.
xcb_window_t Id(WindowHandle window) {
  return window <= UINT32_MAX ? static_cast<xcb_window_t>(window) : xcb_window_t{XCB_WINDOW_NONE};
}

// Keeps no window state: answers are fetched from the server at the time of the call, so a window
// can vanish between two of them.
class XcbWindowSystem : public WindowSystem {
 public:
  explicit XcbWindowSystem(std::shared_ptr<XcbDesktop> desktop) : x_(std::move(desktop)) {}

  std::vector<WindowHandle> topLevelWindows() const override {
    std::vector<WindowHandle> windows;
    if (!x_->connected()) return windows;
    // Asks first whether the list exists at all. cardinals() gives an empty list for a missing
    // property too, and an empty list from a window manager must not fall through to the root's
    // children.
    if (x_->property(x_->root(), x_->atom(XcbDesktop::ClientList), XCB_ATOM_WINDOW)) {
      for (const std::uint32_t id : x_->cardinals(x_->root(), x_->atom(XcbDesktop::ClientList), XCB_ATOM_WINDOW)) {
        windows.push_back(id);
      }
      return windows;
    }
    // Without a window manager the root's children are the top-level windows.
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(x_->c(), xcb_query_tree(x_->c(), x_->root()), nullptr));
    if (!tree) return windows;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    windows.assign(children, children + xcb_query_tree_children_length(tree.get()));
    return windows;
  }

  bool isWindow(WindowHandle window) const override { return x_->attributes(Id(window)) != nullptr; }

  // Viewable means that the window and its ancestors are mapped; being covered by other windows
  // does not matter.
  bool isVisible(WindowHandle window) const override {
    const auto attributes = x_->attributes(Id(window));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
  }

  // Looks for the EWMH hidden state first, then falls back on the older ICCCM property for
  // managers that set just that one.
  bool isMinimized(WindowHandle window) const override {
    const auto states = x_->cardinals(Id(window), x_->atom(XcbDesktop::WmState), XCB_ATOM_ATOM);
    if (std::find(states.begin(), states.end(), x_->atom(XcbDesktop::WmStateHidden)) != states.end()) return true;
    // The type of WM_STATE is the atom WM_STATE itself, so the same atom is passed as name and
    // type.
    const auto icccm = x_->cardinals(Id(window), x_->atom(XcbDesktop::IcccmState), x_->atom(XcbDesktop::IcccmState));
    return !icccm.empty() && icccm.front() == kIconicState;
  }

  // WM_TRANSIENT_FOR, set on dialogs to name their main window, takes the place of an owner.
  bool hasOwner(WindowHandle window) const override {
    const auto owner = x_->cardinals(Id(window), XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW);
    return !owner.empty() && owner.front() != XCB_WINDOW_NONE;
  }

  // Override-redirect windows, such as popup menus and tooltips, bypass the window manager and
  // count as tools. A window may list several types in order of preference; one match at any
  // position is enough.
  bool isToolWindow(WindowHandle window) const override {
    const auto attributes = x_->attributes(Id(window));
    if (attributes && attributes->override_redirect != 0) return true;
    for (const std::uint32_t type : x_->cardinals(Id(window), x_->atom(XcbDesktop::WindowType), XCB_ATOM_ATOM)) {
      if (type == x_->atom(XcbDesktop::TypeUtility) || type == x_->atom(XcbDesktop::TypeToolbar) ||
          type == x_->atom(XcbDesktop::TypeMenu)) {
        return true;
      }
    }
    return false;
  }

  Text title(WindowHandle window) const override {
    if (const auto name = x_->property(Id(window), x_->atom(XcbDesktop::WmName), x_->atom(XcbDesktop::Utf8String));
        name && name->format == 8) {
      // Property values carry no terminating zero, so the length has to be passed along.
      return FromUtf8({static_cast<const char*>(xcb_get_property_value(name.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(name.get()))});
    }
    const auto legacy = x_->property(Id(window), XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
    if (!legacy || legacy->format != 8) return {};
    // Latin-1 bytes equal their Unicode code points, so they are widened one by one: 0xE9 becomes
    // U+00E9. They must be unsigned, or bytes from 0x80 up would be sign-extended.
    const auto* bytes = static_cast<const unsigned char*>(xcb_get_property_value(legacy.get()));
    return Text(bytes, bytes + xcb_get_property_value_length(legacy.get()));  // Latin-1
  }

  // Clients set this property themselves, so a window whose program left it out has no known
  // process.
  std::optional<std::uint32_t> processId(WindowHandle window) const override {
    const auto pid = x_->cardinals(Id(window), x_->atom(XcbDesktop::WmPid), XCB_ATOM_CARDINAL);
    if (pid.empty()) return std::nullopt;
    return pid.front();
  }

  std::uint32_t currentProcessId() const override { return static_cast<std::uint32_t>(getpid()); }

  Text processImagePath(std::uint32_t processId) const override {
    const std::string link = "/proc/" + std::to_string(processId) + "/exe";
    // readlink writes no terminating zero; the buffer is cut to the returned length below. A
    // process that has ended, or whose link may not be read, gives an empty path.
    std::string path(PATH_MAX, '\0');
    const ssize_t length = readlink(link.c_str(), path.data(), path.size());
    if (length <= 0) return {};
    path.resize(static_cast<std::size_t>(length));
    return FromUtf8(path);
  }

  // X geometry leaves out the window's border, and a frame added by a window manager is a separate
  // window, so this is the drawable area.
  std::optional<PixelSize> clientSize(WindowHandle window) const override {
    const auto geometry = x_->geometry(Id(window));
    if (!geometry) return std::nullopt;
    return PixelSize{geometry->width, geometry->height};
  }

  std::optional<ScreenPoint> clientToScreen(WindowHandle window, ScreenPoint point) const override {
    return x_->toScreen(Id(window), point);
  }

  // The origin comes from the translation, because the x and y of the geometry are relative to the
  // parent, which may be a frame. An origin of (100, 50) and a size of 800 by 600 give {100, 50,
  // 900, 650}.
  std::optional<ScreenRect> windowRect(WindowHandle window) const override {
    const auto geometry = x_->geometry(Id(window));
    const auto origin = x_->toScreen(Id(window), {});
    if (!geometry || !origin) return std::nullopt;
    return ScreenRect{origin->x, origin->y, origin->x + geometry->width, origin->y + geometry->height};
  }

  WindowHandle foregroundWindow() const override {
    if (!x_->connected()) return 0;
    const auto active = x_->cardinals(x_->root(), x_->atom(XcbDesktop::ActiveWindow), XCB_ATOM_WINDOW);
    if (!active.empty() && active.front() != XCB_WINDOW_NONE) return active.front();
    Reply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(x_->c(), xcb_get_input_focus(x_->c()), nullptr));
    // These two are special focus values, not windows that could be looked up.
    if (!focus || focus->focus == XCB_INPUT_FOCUS_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT) return 0;
    // The focus often sits on an inner window, while callers work with top-level ones.
    return x_->topLevelOf(focus->focus);
  }

 private:
  std::shared_ptr<XcbDesktop> x_;
};

class XcbWindowCapture : public WindowCapture {
 public:
  explicit XcbWindowCapture(std::shared_ptr<XcbDesktop> desktop) : x_(std::move(desktop)) {}

  std::variant<CapturedBitmap, Text> captureClient(WindowHandle window, PixelSize size) const override {
    if (!x_->connected()) return Text(kNoDeviceContextText);
    // GetImage carries 16-bit sizes; without this test a width of 70000 would be sent as 4464.
    if (size.width > UINT16_MAX || size.height > UINT16_MAX) return Text(kNoBitmapText);
    // Refused for a window that is not entirely on the screen.
    Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
        x_->c(),
        xcb_get_image(x_->c(), XCB_IMAGE_FORMAT_Z_PIXMAP, Id(window), 0, 0, static_cast<std::uint16_t>(size.width),
                      static_cast<std::uint16_t>(size.height), UINT32_MAX),
        nullptr));
    if (!image) return Text(kCaptureRefusedText);
    // Widened before multiplying, as 65535 * 65535 does not fit in a signed 32-bit number.
    const std::size_t count = static_cast<std::size_t>(size.width) * size.height;
    // The plain copy below needs 4-byte pixels, low byte first, with no padding between rows. The
    // length test also keeps memcpy from reading past the reply.
    if (x_->bitsPerPixel(image->depth) != 32 || !x_->lsbFirst() ||
        static_cast<std::size_t>(xcb_get_image_data_length(image.get())) != count * 4) {
      return Text(kCaptureRefusedText);
    }
    CapturedBitmap bitmap{size.width, size.height, std::vector<std::uint32_t>(count)};
    // The top byte of a pixel may hold anything at depth 24; encodeOpaque overwrites it.
    std::memcpy(bitmap.pixels.data(), xcb_get_image_data(image.get()), count * 4);
    return bitmap;
  }

 private:
  std::shared_ptr<XcbDesktop> x_;
};

class XcbUserInput : public UserInput {
 public:
  explicit XcbUserInput(std::shared_ptr<XcbDesktop> desktop) : x_(std::move(desktop)) {}

  std::optional<ScreenPoint> cursorPosition() const override {
    if (!x_->connected()) return std::nullopt;
    Reply<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(x_->c(), xcb_query_pointer(x_->c(), x_->root()), nullptr));
    if (!pointer) return std::nullopt;
    return ScreenPoint{pointer->root_x, pointer->root_y};
  }

  // Detail 0 makes the motion absolute, measured from the root's corner. The checked form waits
  // for the server, so a refusal comes back as false.
  bool setCursorPosition(ScreenPoint point) const override {
    if (!x_->connected() || !x_->hasXTest()) return false;
    const auto* error = xcb_request_check(
        x_->c(), xcb_test_fake_input_checked(x_->c(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, x_->root(),
                                             static_cast<std::int16_t>(point.x), static_cast<std::int16_t>(point.y), 0));
    const bool moved = error == nullptr;
    std::free(const_cast<xcb_generic_error_t*>(error));
    return moved;
  }

  // sync() makes sure the server has handled the focus request before the caller sends input.
  void setForegroundWindow(WindowHandle window) const override {
    x_->activate(Id(window));
    x_->sync();
  }

  void sendWheel(std::int32_t delta) const override {
    if (!x_->connected() || !x_->hasXTest()) return;
    // Buttons 4 and 5 are the wheel's notches up and down.
    const std::uint8_t button = delta < 0 ? 5 : 4;
    // A notch is 120 units: -360 gives three clicks of button 5, and 100 gives none. Press and
    // release go in pairs so that no button stays held. The 64-bit magnitude also covers the
    // lowest 32-bit delta.
    for (std::int64_t notch = 0; notch < std::llabs(delta) / 120; ++notch) {
      xcb_test_fake_input(x_->c(), XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
      xcb_test_fake_input(x_->c(), XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    }
    // Flushes the clicks and waits for them, so a caller may move the pointer away afterwards
    // without the clicks landing elsewhere.
    x_->sync();
  }

  void bringBack(WindowHandle window) const override {
    if (!x_->connected()) return;
    // Comes before activate(), since the server refuses the focus to a window that is not
    // viewable.
    xcb_map_window(x_->c(), Id(window));  // restores a minimised window
    x_->activate(Id(window));
    x_->sync();
  }

 private:
  std::shared_ptr<XcbDesktop> x_;
};

// The null element makes RunInventoryScan stop with kNoRootElementText, not with the text for
// missing automation.
class ElementlessAutomation : public Automation {
 public:
  std::unique_ptr<UiElement> elementFromWindow(WindowHandle) const override { return nullptr; }
};

}  // namespace

// Returns an object even when no display can be opened; connected() tells the difference.
std::shared_ptr<XcbDesktop> connectXcbDesktop() { return std::make_shared<XcbDesktop>(); }

std::shared_ptr<const WindowSystem> makeXcbWindowSystem(std::shared_ptr<XcbDesktop> desktop) {
  return std::make_shared<XcbWindowSystem>(std::move(desktop));
}
std::shared_ptr<const WindowCapture> makeXcbWindowCapture(std::shared_ptr<XcbDesktop> desktop) {
  return std::make_shared<XcbWindowCapture>(std::move(desktop));
}
std::shared_ptr<const UserInput> makeXcbUserInput(std::shared_ptr<XcbDesktop> desktop) {
  return std::make_shared<XcbUserInput>(std::move(desktop));
}

std::unique_ptr<Automation> ElementlessAutomationProvider::create() const {
  return std::make_unique<ElementlessAutomation>();
}

// The image is null for an empty size or when memory runs out, which gives nullopt, as does a
// failed PNG write.
std::optional<std::vector<std::uint8_t>> QtPngEncoder::encodeOpaque(const CapturedBitmap& bitmap) const {
  QImage image(bitmap.width, bitmap.height, QImage::Format_RGB32);
  if (image.isNull()) return std::nullopt;
  for (std::int32_t row = 0; row < bitmap.height; ++row) {
    auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(row));
    const std::uint32_t* source = bitmap.pixels.data() + static_cast<std::size_t>(row) * bitmap.width;
    // Format_RGB32 expects 0xFF in the top byte: 0x00336699 is stored as 0xFF336699.
    for (std::int32_t column = 0; column < bitmap.width; ++column) line[column] = source[column] | 0xFF000000U;
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return std::nullopt;
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// Sharing one connection keeps the order between the parts: the server handles an activation
// before a capture requested after it, which two connections would not promise.
std::shared_ptr<const BridgePlatform> makeBridgePlatform() {
  auto desktop = connectXcbDesktop();
  auto platform = std::make_shared<BridgePlatform>();
  platform->windows = makeXcbWindowSystem(desktop);
  platform->capture = makeXcbWindowCapture(desktop);
  platform->input = makeXcbUserInput(desktop);
  platform->png = std::make_shared<QtPngEncoder>();
  platform->automation = std::make_shared<ElementlessAutomationProvider>();
  platform->sleeper = std::make_shared<ThreadSleeper>();
  platform->jobs = std::make_shared<ThreadJobStarter>();
  return platform;
}

}  // namespace brivel
