/*
 * Loads the embedded PNG as a Tk photo image; a byte-array object carries its binary data through
 * Tcl unchanged.
 */
#include "quiz/window_icon.h"

#include "quiz_icon_png.h"

void set_window_icon(tk::Interp& tk, std::string_view window) {
  const std::string image = tk.new_name("quiz_icon");
  const tk::Obj png(Tcl_NewByteArrayObj(kQuizIconPng, sizeof kQuizIconPng));
  tk.call("image", "create", "photo", image, "-format", "png", "-data", png);
  tk.call("wm", "iconphoto", window, "-default", image);
}
