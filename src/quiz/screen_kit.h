#pragma once

#include <string>

#include "quiz/display_scale.h"
#include "quiz/screen_style.h"
#include "tk/interp.h"

// What every screen is drawn with and in: the interpreter, the main window,
// the display's scale and the table of fonts, colours and pads.
struct ScreenKit {
  tk::Interp& tk;
  std::string master;
  DisplayScale scale;
  ScreenStyle style;

  // A pixel distance of the standard layout at the display's scale.
  int px(int standard) const { return scale.px(standard); }
  // A text's wrap length at the display's scale; scaled up, never wider
  // than the screen allows a window to be (less its pads and scrollbar),
  // so a wrapped line is never cut off at the window's edges.
  int wrap_length(int standard) const;
};
