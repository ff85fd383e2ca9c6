/*
 * Joins the error lines into one text and shows it in a message box from a Tk interpreter made for
 * that alone; a std::exception on the way ends the attempt quietly.
 */
#include "commands/error_window.h"

#include "exam/exam_description.h"
#include "tk/interp.h"

namespace commands {

void show_errors_in_window(const char* program_path, const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  std::string detail;
  for (const auto& line : lines) detail += (detail.empty() ? "" : "\n") + line;
  try {
    tk::find_executable(program_path);
    tk::Interp tk("quiz");
    // Hides the empty main window, so the dialog stands alone.
    tk.call("wm", "withdraw", ".");
    tk.call("tk_messageBox", "-icon", "error", "-type", "ok", "-title", std::string(kStandardTitle),
            "-message", "The exam cannot start.", "-detail", detail);
  } catch (const std::exception&) {
    // No display, or none that answers.
  }
}

}  // namespace commands
