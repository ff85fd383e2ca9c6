#pragma once

#include <string>
#include <vector>

namespace commands {

// The lines that ended the program before its window, in a dialog of their
// own (for a desk started from the desktop, whose standard error nobody
// reads). Without a display it shows nothing: standard error has said it.
void show_errors_in_window(const char* program_path, const std::vector<std::string>& lines);

}  // namespace commands
