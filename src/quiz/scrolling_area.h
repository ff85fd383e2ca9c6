#pragma once

#include <string>

#include "tk/command.h"
#include "tk/interp.h"

// Canvases that scroll a frame (the answer sheet, a question too tall for
// the screen), and the mouse wheel over one of them. One per main window:
// the wheel is bound on that window, and unbound with this.
class ScrollingAreas {
 public:
  ScrollingAreas(tk::Interp& tk, std::string master);
  ~ScrollingAreas() { unbind_wheel(); }
  ScrollingAreas(const ScrollingAreas&) = delete;
  ScrollingAreas& operator=(const ScrollingAreas&) = delete;

  // A canvas in container with a vertical scrollbar, and the frame it
  // scrolls; packing is the caller's.
  struct Area {
    std::string canvas, scrollbar, body;
  };
  Area make(const std::string& container);
  // The wheel, anywhere over canvas or inside it, scrolls it.
  void bind_wheel(const std::string& canvas);
  void unbind_wheel();
  // Whenever widget (in the canvas's frame) takes the focus, the canvas
  // scrolls just enough to show it: Tab never lands out of sight.
  void keep_in_view(const std::string& canvas, const std::string& widget);

 private:
  void update_scroll_region(tk::Args args);
  void scroll(tk::Args args);
  void show_focused(tk::Args args);

  tk::Interp& tk_;
  std::string master_;
  tk::Command scroll_region_command_, scroll_command_, show_focused_command_;
  bool wheel_bound_ = false;
};
