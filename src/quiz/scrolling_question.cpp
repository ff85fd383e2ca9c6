// A question too tall for the tallest window the screen allows (a prompt of
// thousands of characters on a small screen): its number, prompt and options
// scroll in a canvas, by wheel and by Page Up and Page Down, and follow the
// keyboard focus, while Previous, Next and Confirm stay in a bar at the foot,
// always in view. A question that fits is never laid out this way.
#include "quiz/question_view.h"

namespace {

constexpr const char* kPageKeys[] = {"<Prior>", "<Next>"};

}  // namespace

void QuestionView::display_scrolling(const Commands& commands) {
  scrolls_ = true;

  // Made before the bar, so Tab reaches the options before the buttons; the
  // bar is packed first, so it keeps its room whatever the window's height.
  const auto container = tk().create("frame", kit_.master);
  const auto bar = tk().create("frame", kit_.master);
  tk().call("pack", bar, "-side", "bottom", "-fill", "x");
  tk().call("pack", container, "-fill", "both", "-expand", 1);

  const auto [canvas, scrollbar, body] = scrolling_.make(container);
  tk().call(canvas, "configure", "-highlightthickness", 0);
  tk().call("pack", scrollbar, "-side", "right", "-fill", "y");
  tk().call("pack", canvas, "-side", "left", "-fill", "both", "-expand", 1);

  build(body, bar, commands);
  scrolling_.bind_wheel(canvas);
  // With the answer keys, Page Up and Page Down move between questions;
  // the wheel and the focus still scroll.
  const char* pages[] = {"-1", "1"};
  if (!hooks_.answer_keys) {
    for (std::size_t i = 0; i < std::size(kPageKeys); ++i) {
      tk().call("bind", kit_.master, tk().literal(kPageKeys[i]),
                tk::list(canvas, "yview", "scroll", pages[i], "pages"));
    }
  }
  for (const auto& option : tk().children(body)) {
    if (tk().call("winfo", "class", option).str() != "Radiobutton") continue;
    scrolling_.keep_in_view(canvas, option);
  }
}

void QuestionView::leave_scrolling() {
  if (!scrolls_) return;
  scrolls_ = false;
  scrolling_.unbind_wheel();
  try {
    if (!hooks_.answer_keys) {
      for (const char* key : kPageKeys) tk().call("bind", kit_.master, tk().literal(key), "");
    }
  } catch (const tk::Error&) {
    // The main window is already gone, and its bindings with it.
  }
}
