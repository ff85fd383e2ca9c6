/*
 * These helpers watch and drive another process's window from outside. XSession holds one display
 * connection for its whole life, and its methods work on window ids, usually found by title with
 * find_window. What Xlib allocates for a call is freed before the method returns, so callers get
 * plain copies. Input and screenshots go through child programs instead, which run_command starts
 * and waits for, and answer_dialog combines both ways.
 */
#include "e2e/x11.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

extern char** environ;

// The arguments are taken by value because argv points into these strings, which must stay alive
// and writable for the call. A program that cannot be started gives 127 and one ended by a signal
// 128, so a caller testing for non-zero sees both as failures.
int run_command(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  // posix_spawnp finds the end of the list by this null pointer.
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return 127;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

XSession::XSession() : display_(XOpenDisplay(nullptr)) {
  // Throwing here means the destructor does not run, so XCloseDisplay is not given a null display.
  if (display_ == nullptr) throw std::runtime_error("cannot open the display");
}

XSession::~XSession() {
  XCloseDisplay(display_);
}

// Looks through the root window's direct children about every 20 ms for an exact title match. The
// test comes at the end of the loop, so even a timeout of 0 gets one look.
Window XSession::find_window(const std::string& title, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  do {
    Window root_return, parent;
    Window* children = nullptr;
    unsigned count = 0;
    XQueryTree(display_, DefaultRootWindow(display_), &root_return, &parent, &children, &count);
    Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
      char* name = nullptr;
      XWindowAttributes attributes;
      if (XFetchName(display_, children[i], &name) != 0 && name != nullptr) {
        // A window can have its title before it is shown. Such a window is passed over and looked
        // at again in the next round, so callers get one they can click and read.
        if (title == name && XGetWindowAttributes(display_, children[i], &attributes) != 0 &&
            attributes.map_state == IsViewable) {
          found = children[i];
        }
        XFree(name);
      }
    }
    if (children != nullptr) XFree(children);
    if (found != 0) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < deadline);
  return 0;
}

std::string XSession::title(Window window) {
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  std::string text;
  // The length counts 32-bit units, so 1024 allows up to 4096 bytes of title. A property of a type
  // other than UTF8_STRING yields no items, and the title stays empty.
  if (XGetWindowProperty(display_, window, XInternAtom(display_, "_NET_WM_NAME", False), 0, 1024,
                         False, XInternAtom(display_, "UTF8_STRING", False), &type, &format, &items,
                         &after, &data) == Success &&
      data != nullptr) {
    text.assign(reinterpret_cast<const char*>(data), items);
  }
  if (data != nullptr) XFree(data);
  return text;
}

// Searches the root's children for the id rather than asking about the window itself. A request on
// a destroyed window raises BadWindow, and Xlib's default handler ends the process on that. Only
// top-level windows can be found this way.
bool XSession::exists(Window window) {
  Window root_return, parent;
  Window* children = nullptr;
  unsigned count = 0;
  XQueryTree(display_, DefaultRootWindow(display_), &root_return, &parent, &children, &count);
  bool found = false;
  for (unsigned i = 0; i < count; ++i) found = found || children[i] == window;
  if (children != nullptr) XFree(children);
  return found;
}

XSession::Geometry XSession::geometry(Window window) {
  XWindowAttributes attributes;
  XGetWindowAttributes(display_, window, &attributes);
  int x = 0, y = 0;
  Window child;
  // The attributes give a position relative to the parent window, so the window's own corner (0,
  // 0) is translated to root coordinates instead.
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
  return {x, y, attributes.width, attributes.height};
}

std::string XSession::pixels(Window window) {
  const Geometry g = geometry(window);
  XImage* image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(g.width),
                            static_cast<unsigned>(g.height), AllPlanes, ZPixmap);
  if (image == nullptr) return {};
  // The length is given explicitly because pixel data contains zero bytes. bytes_per_line includes
  // any row padding: at 4 bytes a pixel, a 750 by 400 window gives 3000 * 400 = 1,200,000 bytes.
  std::string bytes(image->data, static_cast<std::size_t>(image->bytes_per_line) *
                                     static_cast<std::size_t>(image->height));
  XDestroyImage(image);
  return bytes;
}

std::pair<long, long> XSession::icon_size(Window window) {
  Atom type;
  int format;
  unsigned long count, remaining;
  unsigned char* data = nullptr;
  const Atom icon = XInternAtom(display_, "_NET_WM_ICON", False);
  // The property starts with the width and height of its first image, so two items are enough and
  // the pixels are left unread.
  if (XGetWindowProperty(display_, window, icon, 0, 2, False, XA_CARDINAL, &type, &format, &count,
                         &remaining, &data) != Success ||
      data == nullptr || count < 2) {
    if (data != nullptr) XFree(data);
    return {0, 0};
  }
  // Xlib delivers 32-bit property items as an array of long, even where long has 64 bits.
  const auto* values = reinterpret_cast<const long*>(data);
  const std::pair<long, long> size{values[0], values[1]};
  XFree(data);
  return size;
}

void XSession::request_close(Window window) {
  ::request_close(display_, window);
}

void request_close(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server sends the event to the client that created the window.
  XSendEvent(display, window, False, NoEventMask, &event);
  // XSendEvent only queues the request. Without the flush it could stay in the buffer while the
  // caller waits for the program to exit.
  XFlush(display);
}

int xdotool(const std::vector<std::string>& args) {
  std::vector<std::string> command = {"xdotool"};
  command.insert(command.end(), args.begin(), args.end());
  return run_command(command);
}

// The exit statuses are ignored, so a screenshot that could not be taken does not fail a test.
void save_screenshot(Window window, const std::string& dir, const std::string& name) {
  std::filesystem::create_directories(dir);
  const std::string xwd = dir + "/" + name + ".xwd";
  run_command({"xwd", "-silent", "-id", std::to_string(window), "-out", xwd});
  if (std::filesystem::exists("/usr/bin/convert")) {
    run_command({"/usr/bin/convert", "xwd:" + xwd, dir + "/" + name + ".png"});
  }
}

void answer_dialog(XSession& x, const std::string& title, const std::vector<std::string>& keys) {
  const Window dialog = x.find_window(title);
  if (dialog == 0) throw std::runtime_error("no dialog " + title);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // its focus is set once shown
  std::vector<std::string> args = {"key", "--delay", "30"};
  args.insert(args.end(), keys.begin(), keys.end());
  // The focus has to be set first, since the keys go to whichever window holds it. If that fails,
  // the second command is not run and nothing is typed elsewhere.
  if (xdotool({"windowfocus", "--sync", std::to_string(dialog)}) != 0 || xdotool(args) != 0) {
    throw std::runtime_error("xdotool could not type into " + title);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Waiting until the dialog is gone keeps the caller's next input from landing in it.
  while (x.exists(dialog)) {
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error(title + " stayed");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}
