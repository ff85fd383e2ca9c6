/*
 * Sets the scale, then any zoom, and only then works out the start size, because that size is
 * computed from the display scale in force at that moment.
 */
#include "quiz/main_window.h"

#include <algorithm>

#include "quiz/display_scale.h"
#include "quiz/option_database.h"
#include "quiz/window_icon.h"

void set_up_main_window(tk::Interp& tk, const Options& options) {
  follow_desktop_scale(tk);
  if (options.zoom) zoom_display(tk, *options.zoom);
  shut_out_x_resources(tk);  // once Xft.dpi is read, before any widget
  const StartSize start = start_size(DisplayScale::of(tk));
  const auto screen = tk.screen_size(".");
  // Width and height are capped separately: a 1000x900 start on a 1280x800 screen becomes
  // 1000x800.
  tk.call("wm", "geometry", ".",
          std::to_string(std::min(start.width, screen.width)) + "x" +
              std::to_string(std::min(start.height, screen.height)));
  set_window_icon(tk, ".");
}
