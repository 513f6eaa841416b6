/*
 * Runs a private X server as a child process and looks at its windows through one client
 * connection. The constructor forks the server, waits for its display number on a pipe and
 * connects; the other methods work through that connection and return an empty result, or do
 * nothing, when there is none. A test passes the display name to a program, finds that program's
 * window by process id, then hands the window to the capture or close call. The destructor
 * disconnects before it stops and reaps the server.
 */
#include "support/x_display.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

// Last: Xlib defines macros (None, Bool, Status) that other headers use as names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace test_support {

namespace {

constexpr const char* kXvfb = "/usr/bin/Xvfb";
constexpr int kReadyMilliseconds = 15'000;

Display* Connection(void* connection) {
  return static_cast<Display*>(connection);
}

}  // namespace

XDisplay::XDisplay() {
  // Without an executable server the object stays unconnected, which callers see through
  // started().
  if (::access(kXvfb, X_OK) != 0) return;
  int fds[2];
  if (::pipe(fds) != 0) return;
  server_ = ::fork();
  if (server_ == 0) {
    ::close(fds[0]);
    std::freopen("/dev/null", "w", stderr);
    // The write end has to stay open across exec, so its number goes on the command line.
    const std::string fd = std::to_string(fds[1]);
    ::execl(kXvfb, kXvfb, "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
            "tcp", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  // Xvfb writes the display number it chose once it takes clients.
  pollfd ready{fds[0], POLLIN, 0};
  // At most 15 bytes are read, so the zeroed array stays terminated. If the server exits early,
  // its end of the pipe closes, read returns 0 and no connection is made.
  char number[16] = {};
  if (::poll(&ready, 1, kReadyMilliseconds) > 0 && ::read(fds[0], number, sizeof number - 1) > 0) {
    // atoi stops at the newline, so "99\n" becomes ":99".
    name_ = ":" + std::to_string(std::atoi(number));
    connection_ = XOpenDisplay(name_.c_str());
  }
  ::close(fds[0]);
}

XDisplay::~XDisplay() {
  if (connection_) XCloseDisplay(Connection(connection_));
  // The test also guards kill: a failed fork leaves -1, which would signal far more than one
  // process.
  if (server_ > 0) {
    ::kill(server_, SIGTERM);
    ::waitpid(server_, nullptr, 0);
  }
}

unsigned long XDisplay::WindowOf(pid_t pid) const {
  Display* display = Connection(connection_);
  if (!display) return 0;
  // True means look up only: if no client has created the atom yet, no window can carry the
  // property.
  const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", True);
  if (pid_atom == 0) return 0;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* value = nullptr;
    if (XGetWindowProperty(display, children[i], pid_atom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &items, &after, &value) == Success &&
        value && items == 1 && format == 32) {
      // Xlib delivers format 32 items as unsigned long, even where that type has 64 bits.
      const auto owner = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(value));
      XWindowAttributes attributes{};
      if (owner == pid && XGetWindowAttributes(display, children[i], &attributes) &&
          attributes.map_state == IsViewable)
        found = children[i];
    }
    if (value) XFree(value);
  }
  if (children) XFree(children);
  return found;
}

std::optional<services::RgbaImage> XDisplay::Shot(unsigned long window) const {
  Display* display = Connection(connection_);
  if (!display || !window) return std::nullopt;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes)) return std::nullopt;
  // From the root window: what is on the screen there, whatever draws it
  // (kitty draws with OpenGL).
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, attributes.width,
                            attributes.height, AllPlanes, ZPixmap);
  if (!image) return std::nullopt;
  services::RgbaImage shot{attributes.width, attributes.height,
                           std::vector<std::uint8_t>(static_cast<std::size_t>(attributes.width) *
                                                     attributes.height * 4)};
  for (int row = 0; row < attributes.height; ++row) {
    for (int column = 0; column < attributes.width; ++column) {
      const unsigned long pixel = XGetPixel(image, column, row);
      std::uint8_t* to =
          &shot.pixels[(static_cast<std::size_t>(row) * attributes.width + column) * 4];
      // The shifts fit masks of 0xFF0000, 0xFF00 and 0xFF: pixel 0x5555FF becomes 55 55 FF, with
      // alpha set to opaque.
      to[0] = static_cast<std::uint8_t>((pixel & image->red_mask) >> 16);
      to[1] = static_cast<std::uint8_t>((pixel & image->green_mask) >> 8);
      to[2] = static_cast<std::uint8_t>(pixel & image->blue_mask);
      to[3] = 255;
    }
  }
  XDestroyImage(image);
  return shot;
}

void XDisplay::AskToClose(unsigned long window) const {
  Display* display = Connection(connection_);
  if (!display || !window) return;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // An empty event mask sends the event to the client that created the window.
  XSendEvent(display, window, False, NoEventMask, &event);
  // XSendEvent only queues the request; without the flush it could sit in the buffer while the
  // test waits.
  XFlush(display);
}

}  // namespace test_support
