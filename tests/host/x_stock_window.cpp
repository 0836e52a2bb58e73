// Another program's stock window for the tests of the real host under Xvfb: a window of one
// colour with a band that moves one step down for every wheel notch, up to --stops steps, so its
// picture stops changing when the "list" reaches its end.
//   x_stock_window --title TEXT --colour RRGGBB --stops N
// Prints "window <id>" once the window is shown, then runs until it is ended.
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr std::uint16_t kWidth = 300;
constexpr std::uint16_t kHeight = 200;
constexpr std::uint32_t kBandColour = 0x202020;

xcb_atom_t Intern(xcb_connection_t* c, const char* name) {
  auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

void Fill(xcb_connection_t* c, xcb_window_t window, xcb_gcontext_t gc, std::uint32_t colour, xcb_rectangle_t rect) {
  xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &colour);
  xcb_poly_fill_rectangle(c, window, gc, 1, &rect);
}

}  // namespace

int main(int argc, char** argv) {
  std::string title = "Stock window";
  std::uint32_t colour = 0x3366CC;
  int stops = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    if (key == "--title") title = argv[i + 1];
    if (key == "--colour") colour = static_cast<std::uint32_t>(std::strtoul(argv[i + 1], nullptr, 16));
    if (key == "--stops") stops = std::atoi(argv[i + 1]);
  }
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c) != 0) return 2;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;

  const xcb_window_t window = xcb_generate_id(c);
  const std::uint32_t values[] = {colour, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 40, 40, kWidth, kHeight, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, Intern(c, "_NET_WM_NAME"), Intern(c, "UTF8_STRING"), 8,
                      static_cast<std::uint32_t>(title.size()), title.data());
  const std::uint32_t pid = static_cast<std::uint32_t>(getpid());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, Intern(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
  const xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, window, 0, nullptr);
  xcb_map_window(c, window);
  xcb_flush(c);

  int offset = 0;
  bool announced = false;
  while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
    const auto type = event->response_type & 0x7F;
    bool redraw = type == XCB_EXPOSE;
    if (type == XCB_BUTTON_PRESS && reinterpret_cast<xcb_button_press_event_t*>(event)->detail == 5 && offset < stops) {
      ++offset;
      redraw = true;
    }
    std::free(event);
    if (!redraw) continue;
    Fill(c, window, gc, colour, {0, 0, kWidth, kHeight});
    Fill(c, window, gc, kBandColour, {0, static_cast<std::int16_t>(40 + 20 * offset), kWidth, 10});
    // Waits until the drawing is done, so a picture taken after this line shows it.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    if (!announced) {
      std::printf("window %u\n", window);
      std::fflush(stdout);
      announced = true;
    }
  }
  return 0;
}
