#pragma once

#include <string_view>

#include "tk/interp.h"

// Gives window (and every later top-level) the application icon that task
// bars and window lists show. The image is compiled into the program.
void set_window_icon(tk::Interp& tk, std::string_view window);
