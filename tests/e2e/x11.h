#pragma once

#include <X11/Xlib.h>

#include <string>
#include <utility>
#include <vector>

// Just enough Xlib for tests that look at another process's window: find it
// by title, read its pixels, and ask it to close as a window manager would.
class XSession {
 public:
  XSession();
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  // A mapped top-level window with this title, waiting up to timeout_ms; 0 if none.
  Window find_window(const std::string& title, int timeout_ms = 10000);
  bool exists(Window window);
  // The window's title as UTF-8 (_NET_WM_NAME), empty if it has none.
  std::string title(Window window);

  struct Geometry {
    int x, y, width, height;  // x, y relative to the root window
  };
  Geometry geometry(Window window);

  // The window's pixels as raw bytes (ZPixmap), for exact comparison.
  std::string pixels(Window window);

  // Width and height of the first image in the window's _NET_WM_ICON, or {0, 0}.
  std::pair<long, long> icon_size(Window window);

  // A WM_PROTOCOLS / WM_DELETE_WINDOW client message: the close button.
  void request_close(Window window);

 private:
  Display* display_;
};

// Sends window a WM_PROTOCOLS / WM_DELETE_WINDOW client message, as a window
// manager's close button does.
void request_close(Display* display, Window window);

// Runs a program (looked up on PATH) with the given arguments; returns its exit status.
int run_command(std::vector<std::string> args);

// Runs xdotool with the given arguments; returns its exit status.
int xdotool(const std::vector<std::string>& args);

// The dialog titled title, answered with keys typed into it; returns once it
// has gone, and throws when it never came or never went.
void answer_dialog(XSession& x, const std::string& title, const std::vector<std::string>& keys);

// Saves a screenshot of the window under dir as name.xwd (and name.png when
// ImageMagick is there), for a person to look at.
void save_screenshot(Window window, const std::string& dir, const std::string& name);
