/*
 * Implements the inventory bridge's interfaces with Win32, GDI, WIC and UI Automation. Window
 * handles cross those interfaces as integers and are cast back to HWND for the system calls;
 * failed reads come back as nullopt, null, an empty text or an error text. COM references are held
 * in Com and released when it goes out of scope, which is what makes the early returns possible.
 * ComJobStarter gives a job a thread with COM initialized, which UiaAutomationProvider and
 * WicPngEncoder need to create their objects. makeBridgePlatform gathers the parts for the code
 * that runs the captures.
 */
#include "host/win/win_bridge_platform.h"

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <wincodec.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "host/win/uia_client.h"
#include "host/window_capture.h"

namespace brivel {
namespace {

// Owns one reference of a COM interface.
template <typename T>
class Com {
 public:
  Com() = default;
  // Takes over the caller's reference without AddRef, so the caller must not release it as well.
  explicit Com(T* raw) : raw_(raw) {}
  ~Com() { reset(); }
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  // The source is emptied, so the one reference is released once, by the new owner.
  Com(Com&& other) noexcept : raw_(other.raw_) { other.raw_ = nullptr; }
  Com& operator=(Com&& other) noexcept {
    // Without this test a self-assignment would release the reference and leave the object empty.
    if (this != &other) {
      reset();
      raw_ = other.raw_;
      other.raw_ = nullptr;
    }
    return *this;
  }

  void reset() {
    if (raw_ != nullptr) raw_->Release();
    raw_ = nullptr;
  }
  T* get() const { return raw_; }
  T* operator->() const { return raw_; }
  // For output parameters of COM calls. They overwrite the pointer without releasing it, so a held
  // reference is given up first; the object is therefore empty if the call then fails without
  // writing.
  T** out() {
    reset();
    return &raw_;
  }
  explicit operator bool() const { return raw_ != nullptr; }
  static Com shared(T* raw) {
    if (raw != nullptr) raw->AddRef();
    return Com(raw);
  }

 private:
  T* raw_ = nullptr;
};

// The casts pass through uintptr_t, an integer as wide as a pointer. A handle is not owned here,
// and its window may close at any moment, so the calls that use it have to cope with a stale one.
HWND Hwnd(WindowHandle window) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window)); }
WindowHandle Handle(HWND window) { return static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(window)); }

// EnumWindows hands the address of the vector through as list. Returning FALSE would end the
// enumeration at this window.
BOOL CALLBACK CollectWindow(HWND window, LPARAM list) {
  reinterpret_cast<std::vector<WindowHandle>*>(list)->push_back(Handle(window));
  return TRUE;
}

// ---- UI Automation ----

class UiaScrollPattern : public ScrollPattern {
 public:
  explicit UiaScrollPattern(Com<uia::IUIAutomationScrollPattern> pattern) : pattern_(std::move(pattern)) {}
  // UI Automation reports -1 for an element that cannot scroll vertically, and that value is
  // passed on as it is; nullopt means that the call itself failed.
  std::optional<double> verticalPercent() const override {
    double percent = 0;
    if (FAILED(pattern_->get_CurrentVerticalScrollPercent(&percent))) return std::nullopt;
    return percent;
  }
  // Leaves the horizontal position alone and moves down by the large step. True says that the
  // element accepted the call, not that its position changed.
  bool scrollPageDown() const override {
    return SUCCEEDED(pattern_->Scroll(uia::ScrollAmount_NoAmount, uia::ScrollAmount_LargeIncrement));
  }

 private:
  Com<uia::IUIAutomationScrollPattern> pattern_;
};

// Elements share the automation object, so an element can still build search conditions after the
// UiaAutomation it came from is gone.
class UiaElement : public UiElement {
 public:
  UiaElement(std::shared_ptr<Com<uia::IUIAutomation>> automation, Com<uia::IUIAutomationElement> element)
      : automation_(std::move(automation)), element_(std::move(element)) {}

  std::optional<Text> name() const override {
    BSTR name = nullptr;
    // A null string counts as unreadable, whereas a string of length zero gives an empty text.
    if (FAILED(element_->get_CurrentName(&name)) || name == nullptr) return std::nullopt;
    // SysStringLen reads the stored length, so an embedded null does not cut the name. The string
    // belongs to the caller and has to be freed after the copy.
    Text text = FromWide(name, SysStringLen(name));
    SysFreeString(name);
    return text;
  }

  std::optional<ScreenRect> boundingRectangle() const override {
    RECT rect{};
    if (FAILED(element_->get_CurrentBoundingRectangle(&rect))) return std::nullopt;
    return ScreenRect{rect.left, rect.top, rect.right, rect.bottom};
  }

  // The optional keeps "could not be asked" apart from "is on the screen".
  std::optional<bool> isOffscreen() const override {
    BOOL offscreen = FALSE;
    if (FAILED(element_->get_CurrentIsOffscreen(&offscreen))) return std::nullopt;
    return offscreen != FALSE;
  }

  // nullopt means that the search failed, an empty vector that nothing was found. The limit caps
  // the wrapping and not the search, because FindAll has collected its full result by then. An
  // element that cannot be fetched is skipped but uses up its index: with a limit of 5 and one
  // failure among the first five, four elements come back.
  std::optional<std::vector<std::unique_ptr<UiElement>>> findAll(TreeScope scope, const ElementCondition& condition,
                                                                 std::size_t limit) const override {
    const auto made = makeCondition(condition);
    if (!made) return std::nullopt;
    Com<uia::IUIAutomationElementArray> found;
    if (FAILED(element_->FindAll(Scope(scope), made.get(), found.out())) || !found) return std::nullopt;
    int length = 0;
    if (FAILED(found->get_Length(&length))) return std::nullopt;
    std::vector<std::unique_ptr<UiElement>> elements;
    for (int i = 0; i < length && static_cast<std::size_t>(i) < limit; ++i) {
      Com<uia::IUIAutomationElement> element;
      if (SUCCEEDED(found->GetElement(i, element.out())) && element) {
        elements.push_back(std::make_unique<UiaElement>(automation_, std::move(element)));
      }
    }
    return elements;
  }

  // Null stands for a failed search as well as for no match: UI Automation reports success with a
  // null element when nothing matches.
  std::unique_ptr<UiElement> findFirst(TreeScope scope, const ElementCondition& condition) const override {
    const auto made = makeCondition(condition);
    if (!made) return nullptr;
    Com<uia::IUIAutomationElement> found;
    if (FAILED(element_->FindFirst(Scope(scope), made.get(), found.out())) || !found) return nullptr;
    return std::make_unique<UiaElement>(automation_, std::move(found));
  }

  std::unique_ptr<ScrollPattern> scrollPattern() const override {
    Com<uia::IUIAutomationScrollPattern> pattern;
    // The call can succeed and still give a null pointer when the element lacks the pattern, so
    // both results are tested.
    if (FAILED(element_->GetCurrentPatternAs(uia::kScrollPatternId, uia::kIUIAutomationScrollPattern,
                                             reinterpret_cast<void**>(pattern.out()))) ||
        !pattern) {
      return nullptr;
    }
    return std::make_unique<UiaScrollPattern>(std::move(pattern));
  }

 private:
  // Subtree includes the element itself in the search; Descendants starts below it.
  static uia::TreeScope Scope(TreeScope scope) {
    return scope == TreeScope::Subtree ? uia::TreeScope_Subtree : uia::TreeScope_Descendants;
  }

  // A failed call gives an empty Com, which the callers test. The variants passed in hold a plain
  // boolean or integer, so there is nothing to clear afterwards.
  Com<uia::IUIAutomationCondition> property(int id, VARIANT value) const {
    Com<uia::IUIAutomationCondition> condition;
    if (FAILED((*automation_)->CreatePropertyCondition(id, value, condition.out()))) condition.reset();
    return condition;
  }

  // An empty result makes findAll and findFirst give up. An empty list of control types ends there
  // too, since the loop then never fills made.
  Com<uia::IUIAutomationCondition> makeCondition(const ElementCondition& condition) const {
    Com<uia::IUIAutomationCondition> made;
    switch (condition.kind) {
      case ElementCondition::Kind::Any:
        if (FAILED((*automation_)->CreateTrueCondition(made.out()))) made.reset();
        return made;
      case ElementCondition::Kind::ScrollPatternAvailable: {
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_BOOL;
        // A VT_BOOL uses VARIANT_TRUE, which is -1, and not the TRUE of BOOL, which is 1.
        value.boolVal = VARIANT_TRUE;
        return property(uia::kIsScrollPatternAvailablePropertyId, value);
      }
      case ElementCondition::Kind::ControlTypes:
        // The last type first, so three types read a OR (b OR c).
        for (auto type = condition.controlTypes.rbegin(); type != condition.controlTypes.rend(); ++type) {
          VARIANT value;
          VariantInit(&value);
          value.vt = VT_I4;
          value.lVal = static_cast<LONG>(*type);
          auto one = property(uia::kControlTypePropertyId, value);
          if (!one) return {};
          // The first round has nothing to combine with and just keeps its condition.
          if (!made) {
            made = std::move(one);
            continue;
          }
          // For the types a, b, c, made holds c, then b OR c, then a OR (b OR c). The OR condition
          // keeps its own references to both sides, so one and the old made may be released right
          // after.
          Com<uia::IUIAutomationCondition> either;
          if (FAILED((*automation_)->CreateOrCondition(one.get(), made.get(), either.out()))) return {};
          made = std::move(either);
        }
        return made;
    }
    return made;
  }

  // Declared before element_, so it is destroyed after it and the element is released first.
  std::shared_ptr<Com<uia::IUIAutomation>> automation_;
  Com<uia::IUIAutomationElement> element_;
};

class UiaAutomation : public Automation {
 public:
  explicit UiaAutomation(Com<uia::IUIAutomation> automation)
      : automation_(std::make_shared<Com<uia::IUIAutomation>>(std::move(automation))) {}

  // Null when UI Automation has no element for the handle, for example because the window has
  // closed.
  std::unique_ptr<UiElement> elementFromWindow(WindowHandle window) const override {
    Com<uia::IUIAutomationElement> root;
    if (FAILED((*automation_)->ElementFromHandle(Hwnd(window), root.out())) || !root) return nullptr;
    return std::make_unique<UiaElement>(automation_, std::move(root));
  }

 private:
  std::shared_ptr<Com<uia::IUIAutomation>> automation_;
};

// ---- WIC ----

bool WritePixels(IWICBitmapFrameEncode* frame, const CapturedBitmap& bitmap, const WICPixelFormatGUID& format) {
  const auto width = static_cast<UINT>(bitmap.width);
  const auto height = static_cast<UINT>(bitmap.height);
  // The captured pixels already have this layout, four bytes each, so they are handed over without
  // a copy. The cast drops const because WIC declares the buffer as writable, although it only
  // reads from it.
  if (IsEqualGUID(format, GUID_WICPixelFormat32bppBGR)) {
    return SUCCEEDED(frame->WritePixels(height, width * 4, width * height * 4,
                                        reinterpret_cast<BYTE*>(const_cast<std::uint32_t*>(bitmap.pixels.data()))));
  }
  // Encoders that offer another layout get the same colours, opaque.
  const bool withAlpha = IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA);
  if (!withAlpha && !IsEqualGUID(format, GUID_WICPixelFormat24bppBGR)) return false;
  // A 24-bit row is rounded up to a multiple of four bytes: 5 pixels take 15 bytes and get a
  // stride of 16. Rows of four-byte pixels need no padding.
  const UINT stride = withAlpha ? width * 4 : (width * 3 + 3) / 4 * 4;
  std::vector<BYTE> rows(static_cast<std::size_t>(stride) * height);
  for (UINT y = 0; y < height; ++y) {
    BYTE* out = rows.data() + static_cast<std::size_t>(y) * stride;
    for (UINT x = 0; x < width; ++x) {
      // The pixel value is 0x00RRGGBB, and writing the low byte first gives blue, green, red, the
      // order both formats use: 0x00112233 becomes 33 22 11.
      const std::uint32_t pixel = bitmap.pixels[static_cast<std::size_t>(y) * width + x];
      *out++ = static_cast<BYTE>(pixel);
      *out++ = static_cast<BYTE>(pixel >> 8);
      *out++ = static_cast<BYTE>(pixel >> 16);
      // The captured fourth byte is not copied: GDI commonly leaves it at zero, which this format
      // would read as fully transparent.
      if (withAlpha) *out++ = 0xFF;
    }
  }
  return SUCCEEDED(frame->WritePixels(height, stride, static_cast<UINT>(rows.size()), rows.data()));
}

}  // namespace

// On Windows wchar_t is a 16-bit UTF-16 unit like those of Text, so ToWide and FromWide copy unit
// by unit and check nothing; an unpaired surrogate passes through.
std::wstring ToWide(TextView text) { return std::wstring(text.begin(), text.end()); }

Text FromWide(const wchar_t* text, std::size_t length) {
  Text out(length, u'\0');
  for (std::size_t i = 0; i < length; ++i) out[i] = static_cast<char16_t>(text[i]);
  return out;
}

// ---- windows ----

std::vector<WindowHandle> WinWindowSystem::topLevelWindows() const {
  std::vector<WindowHandle> windows;
  // EnumWindows returns after the last callback, so the address of the local vector stays valid
  // for as long as it is used.
  EnumWindows(&CollectWindow, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

bool WinWindowSystem::isWindow(WindowHandle window) const { return IsWindow(Hwnd(window)) != FALSE; }
bool WinWindowSystem::isVisible(WindowHandle window) const { return IsWindowVisible(Hwnd(window)) != FALSE; }
bool WinWindowSystem::isMinimized(WindowHandle window) const { return IsIconic(Hwnd(window)) != FALSE; }
bool WinWindowSystem::hasOwner(WindowHandle window) const { return GetWindow(Hwnd(window), GW_OWNER) != nullptr; }

bool WinWindowSystem::isToolWindow(WindowHandle window) const {
  return (GetWindowLongW(Hwnd(window), GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0;
}

Text WinWindowSystem::title(WindowHandle window) const {
  const int length = GetWindowTextLengthW(Hwnd(window));
  if (length <= 0) return {};
  // GetWindowTextW counts the terminating null in its limit, hence the extra unit. The title may
  // change between the two calls, so the number of units copied decides the result and not the
  // length asked for before.
  std::wstring buffer(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(Hwnd(window), buffer.data(), length + 1);
  return FromWide(buffer.data(), static_cast<std::size_t>(copied > 0 ? copied : 0));
}

std::optional<std::uint32_t> WinWindowSystem::processId(WindowHandle window) const {
  DWORD process = 0;
  // The return value is the thread's id, and zero marks the failure; process alone would not show
  // it.
  if (GetWindowThreadProcessId(Hwnd(window), &process) == 0) return std::nullopt;
  return process;
}

std::uint32_t WinWindowSystem::currentProcessId() const { return GetCurrentProcessId(); }

Text WinWindowSystem::processImagePath(std::uint32_t processId) const {
  // The limited right is enough for the image path and is granted for many processes that refuse
  // wider access.
  const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (process == nullptr) return {};
  std::wstring path(32768, L'\0');
  // Goes in as the capacity of the buffer and comes back as the length of the path without its
  // terminating null.
  DWORD size = static_cast<DWORD>(path.size());
  const BOOL read = QueryFullProcessImageNameW(process, 0, path.data(), &size);
  // Closed before the result is looked at, so both returns below leave no handle open.
  CloseHandle(process);
  if (read == FALSE || size == 0) return {};
  return FromWide(path.data(), size);
}

std::optional<PixelSize> WinWindowSystem::clientSize(WindowHandle window) const {
  RECT rect{};
  if (GetClientRect(Hwnd(window), &rect) == FALSE) return std::nullopt;
  return PixelSize{rect.right - rect.left, rect.bottom - rect.top};
}

std::optional<ScreenPoint> WinWindowSystem::clientToScreen(WindowHandle window, ScreenPoint point) const {
  POINT at{point.x, point.y};
  if (ClientToScreen(Hwnd(window), &at) == FALSE) return std::nullopt;
  return ScreenPoint{at.x, at.y};
}

std::optional<ScreenRect> WinWindowSystem::windowRect(WindowHandle window) const {
  RECT rect{};
  if (GetWindowRect(Hwnd(window), &rect) == FALSE) return std::nullopt;
  return ScreenRect{rect.left, rect.top, rect.right, rect.bottom};
}

WindowHandle WinWindowSystem::foregroundWindow() const { return Handle(GetForegroundWindow()); }

// ---- capture ----

std::variant<CapturedBitmap, Text> GdiWindowCapture::captureClient(WindowHandle handle, PixelSize size) const {
  const HWND window = Hwnd(handle);
  const HDC windowDc = GetDC(window);
  if (windowDc == nullptr) return Text(kNoDeviceContextText);
  const HDC memory = CreateCompatibleDC(windowDc);
  if (memory == nullptr) {
    // Each early return gives back what was acquired before it, in reverse order.
    ReleaseDC(window, windowDc);
    return Text(kNoDeviceContextText);
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = size.width;
  info.bmiHeader.biHeight = -size.height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr || bits == nullptr) {
    if (bitmap != nullptr) DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, windowDc);
    return Text(kNoBitmapText);
  }
  const HGDIOBJ previous = SelectObject(memory, bitmap);
  // Rows of 32-bit pixels have no padding, so 100 x 50 pixels take 20,000 bytes. The first factor
  // is widened so that the product is computed in size_t.
  const std::size_t bytes = static_cast<std::size_t>(size.width) * size.height * 4;
  bool drawn = PrintWindow(window, memory, PW_CLIENTONLY) != FALSE;
  if (drawn) {
    // A window drawn by composition, and any window of another process under wine, leaves the
    // bitmap untouched although PrintWindow reports success: then the screen's copy is taken.
    GdiFlush();
    const auto* byte = static_cast<const std::uint8_t*>(bits);
    // One byte other than zero counts as painted. A client area that really is black looks like an
    // untouched bitmap and takes the BitBlt route as well.
    drawn = std::any_of(byte, byte + bytes, [](std::uint8_t value) { return value != 0; });
  }
  // The device context from GetDC starts at the client area's upper left corner, so 0, 0 is the
  // right source position.
  if (!drawn) drawn = BitBlt(memory, 0, 0, size.width, size.height, windowDc, 0, 0, SRCCOPY) != FALSE;
  CapturedBitmap captured;
  if (drawn) {
    // GDI may still hold drawing calls in its batch; they have to reach the bitmap before its
    // memory is read directly.
    GdiFlush();
    captured = {size.width, size.height, std::vector<std::uint32_t>(bytes / 4)};
    std::memcpy(captured.pixels.data(), bits, bytes);
  }
  // A bitmap cannot be deleted while it is selected into a device context, so the previous one
  // goes back in first. The bits belong to the bitmap and must have been copied by now.
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, windowDc);
  if (!drawn) return Text(kCaptureRefusedText);
  return captured;
}

// ---- PNG ----

std::optional<std::vector<std::uint8_t>> WicPngEncoder::encodeOpaque(const CapturedBitmap& bitmap) const {
  Com<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              reinterpret_cast<void**>(factory.out())))) {
    return std::nullopt;
  }
  Com<IStream> stream;
  Com<IWICBitmapEncoder> encoder;
  Com<IWICBitmapFrameEncode> frame;
  Com<IPropertyBag2> options;
  // WIC prescribes this order: the encoder gets its stream before it makes a frame, and the frame
  // is initialized before it takes a size, a format and pixels. The chain stops at the first
  // failure.
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.out())) ||
      FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.out())) ||
      FAILED(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache)) ||
      FAILED(encoder->CreateNewFrame(frame.out(), options.out())) || FAILED(frame->Initialize(options.get())) ||
      FAILED(frame->SetSize(static_cast<UINT>(bitmap.width), static_cast<UINT>(bitmap.height)))) {
    return std::nullopt;
  }
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGR;
  // SetPixelFormat takes a wish and writes back the format that the encoder will use, so
  // WritePixels must see the value after that call. The frame is committed before the encoder,
  // which finishes the file.
  if (FAILED(frame->SetPixelFormat(&format)) || !WritePixels(frame.get(), bitmap, format) || FAILED(frame->Commit()) ||
      FAILED(encoder->Commit())) {
    return std::nullopt;
  }
  STATSTG stat{};
  HGLOBAL memory = nullptr;
  // The memory block can be larger than the PNG, so the length is taken from the stream. The block
  // still belongs to the stream and must not be freed here.
  if (FAILED(stream->Stat(&stat, STATFLAG_NONAME)) || FAILED(GetHGlobalFromStream(stream.get(), &memory))) {
    return std::nullopt;
  }
  const void* bytes = GlobalLock(memory);
  if (bytes == nullptr) return std::nullopt;
  const auto* begin = static_cast<const std::uint8_t*>(bytes);
  // The copy has to be made while the block is locked, and before the stream is released on return
  // and frees it.
  std::vector<std::uint8_t> png(begin, begin + stat.cbSize.QuadPart);
  GlobalUnlock(memory);
  return png;
}

// ---- automation, input, threads ----

std::unique_ptr<Automation> UiaAutomationProvider::create() const {
  Com<uia::IUIAutomation> automation;
  // Fails on a thread without COM; the caller then gets null.
  if (FAILED(CoCreateInstance(uia::kCUIAutomation, nullptr, CLSCTX_INPROC_SERVER, uia::kIUIAutomation,
                              reinterpret_cast<void**>(automation.out()))) ||
      !automation) {
    return nullptr;
  }
  return std::make_unique<UiaAutomation>(std::move(automation));
}

std::optional<ScreenPoint> WinUserInput::cursorPosition() const {
  POINT point{};
  if (GetCursorPos(&point) == FALSE) return std::nullopt;
  return ScreenPoint{point.x, point.y};
}

bool WinUserInput::setCursorPosition(ScreenPoint point) const { return SetCursorPos(point.x, point.y) != FALSE; }

void WinUserInput::setForegroundWindow(WindowHandle window) const { SetForegroundWindow(Hwnd(window)); }

void WinUserInput::sendWheel(std::int32_t delta) const {
  // The cast keeps the bits of a negative delta: -120, one notch toward the user, goes out as
  // 0xFFFFFF88. No position is passed, so the wheel turns where the cursor is at that moment.
  mouse_event(MOUSEEVENTF_WHEEL, 0, 0, static_cast<DWORD>(delta), 0);
}

void WinUserInput::bringBack(WindowHandle handle) const {
  const HWND window = Hwnd(handle);
  // Restoring is limited to a minimized window, because SW_RESTORE would also shrink a maximized
  // one.
  if (IsIconic(window) != FALSE) ShowWindow(window, SW_RESTORE);
  const HWND foreground = GetForegroundWindow();
  const DWORD thisThread = GetCurrentThreadId();
  const DWORD foregroundThread = foreground != nullptr ? GetWindowThreadProcessId(foreground, nullptr) : 0;
  // Windows lets only the thread that has the input bring a window forward.
  if (foreground != nullptr && foregroundThread != thisThread &&
      AttachThreadInput(thisThread, foregroundThread, TRUE) != FALSE) {
    BringWindowToTop(window);
    SetForegroundWindow(window);
    // Attached threads share their input state, so the link is undone as soon as the window has
    // been moved forward.
    AttachThreadInput(thisThread, foregroundThread, FALSE);
  } else {
    BringWindowToTop(window);
    SetForegroundWindow(window);
  }
  // Going topmost and back lifts the window above the others without leaving it pinned there. The
  // flags make Windows ignore the four zeros.
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  if (GetForegroundWindow() != window) SwitchToThisWindow(window, TRUE);
}

void ComJobStarter::start(std::function<void()> job) const {
  // The thread owns the job, so start() returns at once and the caller's copy may go. Nothing can
  // join a detached thread, and an exception leaving the job would end the process.
  std::thread([job = std::move(job)]() mutable {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    job();
    job = nullptr;  // the job's responder and arguments go before the apartment does
    // Only a successful CoInitializeEx is balanced, and S_FALSE counts as one. The job itself runs
    // in either case.
    if (SUCCEEDED(com)) CoUninitialize();
  }).detach();
}

// The platform shares ownership of its parts, so a job that keeps the platform alive keeps them
// alive too.
std::shared_ptr<const BridgePlatform> makeBridgePlatform() {
  auto platform = std::make_shared<BridgePlatform>();
  auto input = std::make_shared<WinUserInput>();
  platform->windows = std::make_shared<WinWindowSystem>();
  platform->capture = std::make_shared<GdiWindowCapture>();
  platform->png = std::make_shared<WicPngEncoder>();
  platform->automation = std::make_shared<UiaAutomationProvider>();
  platform->input = input;
  platform->sleeper = std::make_shared<ThreadSleeper>();
  platform->jobs = std::make_shared<ComJobStarter>();
  return platform;
}

}  // namespace brivel
