#pragma once

#include "exam/options.h"
#include "tk/interp.h"

// The main window at the display's scale (and the zoom asked for), its size
// to start with never larger than the screen, with the program's icon.
void set_up_main_window(tk::Interp& tk, const Options& options);
