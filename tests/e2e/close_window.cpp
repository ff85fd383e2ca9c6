// close_window TITLE: waits for a 750x400 top-level window titled TITLE,
// then asks it to close as a window manager's close button does. Exit status
// 0 if it was there, 1 if not.
#include <cstdio>

#include "e2e/x11.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: close_window TITLE\n");
    return 2;
  }
  XSession x;
  const Window window = x.find_window(argv[1]);
  if (window == 0) {
    std::fprintf(stderr, "close_window: no window titled %s\n", argv[1]);
    return 1;
  }
  const auto g = x.geometry(window);
  if (g.width != 750 || g.height != 400) {
    std::fprintf(stderr, "close_window: window is %dx%d\n", g.width, g.height);
    return 1;
  }
  x.request_close(window);
  return 0;
}
