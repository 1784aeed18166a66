// Asks a window to close as a window manager does when its close button is pressed: a
// WM_DELETE_WINDOW client message. Fails when the window does not take part in that protocol.
// Usage: x_close_request WINDOW-ID   (on $DISPLAY)
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: x_close_request WINDOW-ID\n", stderr);
    return 2;
  }
  char* end = nullptr;
  const Window window = std::strtoul(argv[1], &end, 0);
  if (!end || *end || window == 0) {
    std::fprintf(stderr, "x_close_request: not a window id: %s\n", argv[1]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fputs("x_close_request: cannot open the display\n", stderr);
    return 1;
  }
  const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  Atom* listed = nullptr;
  int count = 0;
  bool takesPart = false;
  if (XGetWMProtocols(display, window, &listed, &count)) {
    for (int i = 0; i < count; ++i) takesPart = takesPart || listed[i] == deleteWindow;
    XFree(listed);
  }
  if (!takesPart) {
    std::fprintf(stderr, "x_close_request: window 0x%lx does not take WM_DELETE_WINDOW\n", window);
    XCloseDisplay(display);
    return 1;
  }
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = protocols;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(deleteWindow);
  event.xclient.data.l[1] = CurrentTime;
  const bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
  XSync(display, False);
  XCloseDisplay(display);
  return sent ? 0 : 1;
}
