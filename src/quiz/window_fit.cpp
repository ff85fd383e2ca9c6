// Whatever the scale and the bank, a screen never hides an action button:
// the packer unmaps what does not fit, so the window grows to what the
// screen asks for, up to the screen's own size and never below its start
// size. It never shrinks: the user's own resizing stands.
#include <algorithm>

#include "quiz/quiz_app.h"

namespace {

// The answer sheet's height a roomy result asks for: several questions.
constexpr int kRoomySheet = 240;

}  // namespace

void QuizApp::fit_window_to_screen() {
  if (!tk_.exists(master)) return;
  const bool on_result = result_.sheet_room() && !flow_.on_question();
  // A roomy result's sheet, inside its canvas, is laid out at idle time too.
  if (hooks_.roomy_result && on_result) tk_.call("update", "idletasks");
  auto [wanted_width, wanted_height] = tk_.requested_size(master);
  if (on_result && tk_.exists(result_.sheet_room()->canvas) &&
      tk_.exists(result_.sheet_room()->heading)) {
    // Room for the sheet's heading with its pads in place of the canvas's
    // nominal height; a roomy result, room for several questions of it.
    const auto canvas = tk_.requested_size(result_.sheet_room()->canvas);
    const auto heading = tk_.requested_size(result_.sheet_room()->heading);
    int sheet = heading.height + 2 * px(10);
    if (hooks_.roomy_result && tk_.exists(result_.sheet_room()->body)) {
      sheet = std::min(tk_.requested_size(result_.sheet_room()->body).height, px(kRoomySheet));
    }
    wanted_height += 2 * tk_.internal_border(result_.sheet_room()->canvas) + sheet - canvas.height;
  }

  const auto screen = tk_.screen_size(master);
  if (question_.var() && !question_.scrolls() && wanted_height > screen.height) {
    // No window the screen allows could show the whole question: it scrolls
    // in a window as tall as the screen, its buttons always in view.
    tk_.call(
        "wm", "geometry", master,
        std::to_string(std::min(std::max(wanted_width, tk_.size(master).width), screen.width)) +
            "x" + std::to_string(screen.height));
    display_question_scrolling();
    fit_window_.schedule();
    return;
  }

  const StartSize start = start_size(kit_.scale);
  // Until the window is first shown it has no size of its own yet: it is
  // about to open at its start size.
  const auto [width, height] =
      tk_.mapped(master) ? tk_.size(master) : tk::Interp::Size{start.width, start.height};
  if (wanted_width <= width && wanted_height <= height) return;
  const auto grown = [](int now, int wanted, int start_at, int screen_has) {
    if (wanted <= now) return now;
    return std::max({now, std::min(start_at, screen_has), std::min(wanted, screen_has)});
  };
  const int new_width = grown(width, wanted_width, start.width, screen.width);
  const int new_height = grown(height, wanted_height, start.height, screen.height);
  if (new_width == width && new_height == height) return;
  tk_.call("wm", "geometry", master, std::to_string(new_width) + "x" + std::to_string(new_height));
}
