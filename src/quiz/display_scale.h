#pragma once

#include <optional>
#include <string_view>

#include "tk/interp.h"

// The screens are laid out in pixels for a display of 96 dots per inch, where
// Tk's scaling is 96/72 pixels per point. Fonts, given in points, follow the
// display; this makes the layout's pixel distances (window size, wrap lengths,
// the packer's pads) follow it too, so a screen at any scale is the standard
// screen larger or smaller.
class DisplayScale {
 public:
  static constexpr int kStandardDpi = 96;

  explicit DisplayScale(int dpi = kStandardDpi) : dpi_(dpi) {}
  // The scale the interpreter's `tk scaling` stands for. The X server gives
  // its size in whole millimetres, so a 96-dpi screen reads as 95.9 dots per
  // inch: the scale is taken at whole dots per inch.
  static DisplayScale of(tk::Interp& tk);

  // A pixel distance of the standard layout, at this scale.
  int px(int standard) const;
  int dpi() const { return dpi_; }

 private:
  int dpi_;
};

// The dots per inch the desktop asks for in the X resource Xft.dpi (as GNOME,
// KDE and Xfce set it), when the text is a sane number of them.
std::optional<double> parse_xft_dpi(std::string_view text);

// Makes Tk's scaling, hence fonts and the layout, follow the desktop's
// Xft.dpi where it sets one; otherwise Tk keeps the X server's own size.
void follow_desktop_scale(tk::Interp& tk);

// Makes everything percent times larger than the display's own scale
// (fonts, distances, the start size), before any widget is made.
void zoom_display(tk::Interp& tk, int percent);

// The main window's size when it opens: 750 by 400 at the standard scale.
struct StartSize {
  int width, height;
};
StartSize start_size(const DisplayScale& scale);
