// A question too tall for the tallest window the screen allows (a prompt of
// thousands of characters on a small screen): its number, prompt and options
// scroll in a canvas, by wheel and by Page Up and Page Down, and follow the
// keyboard focus, while Previous, Next and Confirm stay in a bar at the foot,
// always in view. A question that fits is never laid out this way.
#include "quiz/quiz_app.h"

namespace {

constexpr const char* kPageKeys[] = {"<Prior>", "<Next>"};

}  // namespace

void QuizApp::display_question_scrolling() {
  clear_below_title();
  question_scrolls_ = true;

  // Made before the bar, so Tab reaches the options before the buttons; the
  // bar is packed first, so it keeps its room whatever the window's height.
  const auto container = tk_.create("frame", master);
  const auto bar = tk_.create("frame", master);
  tk_.call("pack", bar, "-side", "bottom", "-fill", "x");
  tk_.call("pack", container, "-fill", "both", "-expand", 1);

  const auto [canvas, scrollbar, body] = scrolling_.make(container);
  tk_.call(canvas, "configure", "-highlightthickness", 0);
  tk_.call("pack", scrollbar, "-side", "right", "-fill", "y");
  tk_.call("pack", canvas, "-side", "left", "-fill", "both", "-expand", 1);

  build_question(body, bar);
  scrolling_.bind_wheel(canvas);
  // With the answer keys, Page Up and Page Down move between questions;
  // the wheel and the focus still scroll.
  const char* pages[] = {"-1", "1"};
  if (!hooks_.answer_keys) {
    for (std::size_t i = 0; i < std::size(kPageKeys); ++i) {
      tk_.call("bind", master, tk_.literal(kPageKeys[i]),
               tk::list(canvas, "yview", "scroll", pages[i], "pages"));
    }
  }
  for (const auto& option : tk_.children(body)) {
    if (tk_.call("winfo", "class", option).str() != "Radiobutton") continue;
    tk_.call("bind", option, "<FocusIn>", tk::list(show_focused_command_.name(), canvas, option));
  }
}

void QuizApp::leave_scrolling_question() {
  if (!question_scrolls_) return;
  question_scrolls_ = false;
  scrolling_.unbind_wheel();
  try {
    if (!hooks_.answer_keys) {
      for (const char* key : kPageKeys) tk_.call("bind", master, tk_.literal(key), "");
    }
  } catch (const tk::Error&) {
    // The main window is already gone, and its bindings with it.
  }
}

// Scrolls the canvas just enough that the focused option is in view.
void QuizApp::show_focused(tk::Args args) {
  const tk::Obj canvas(tk::word(args, 0));
  const tk::Obj widget(tk::word(args, 1));
  const auto pixels = [&](const char* what, const tk::Obj& path) {
    return std::stod(std::string(tk_.call("winfo", tk_.literal(what), path).str()));
  };
  const auto list_double = [](const tk::Obj& list, int index, int size) -> std::optional<double> {
    Tcl_Obj** words = nullptr;
    int count = 0;
    double value = 0;
    if (Tcl_ListObjGetElements(nullptr, list.get(), &count, &words) != TCL_OK || count != size ||
        Tcl_GetDoubleFromObj(nullptr, words[index], &value) != TCL_OK) {
      return std::nullopt;
    }
    return value;
  };
  const auto height = list_double(tk_.call(canvas, "cget", "-scrollregion"), 3, 4);
  const auto first = list_double(tk_.call(canvas, "yview"), 0, 2);
  if (!height || *height <= 0 || !first) return;
  const double top = pixels("y", widget);
  const double bottom = top + pixels("height", widget);
  const double shown = pixels("height", canvas);
  const double visible_top = *first * *height;
  if (top < visible_top) {
    tk_.call(canvas, "yview", "moveto", tk::Obj(Tcl_NewDoubleObj(top / *height)));
  } else if (bottom > visible_top + shown) {
    tk_.call(canvas, "yview", "moveto", tk::Obj(Tcl_NewDoubleObj((bottom - shown) / *height)));
  }
}
