/*
 * Runs candidates' sittings on a locked desk. guard wraps a sitting's hooks, run_sitting then
 * handles Tk events until end_ is set, and clear_window empties the window afterwards. The exit
 * prompt, the next-candidate hook and the timer only record the outcome in end_, so the event that
 * set it finishes before the loop returns.
 */
#include "kiosk/kiosk_desk.h"

#include <tk.h>

namespace {

constexpr int kNextAfterSeconds = 120;
constexpr const char* kNotLockedYet =
    "This desk is not yet locked for the exam: press Start again in a moment.";

}  // namespace

KioskDesk::KioskDesk(tk::Interp& tk, const Options& options)
    : tk_(tk),
      next_after_ms_(options.kiosk_next_after.value_or(kNextAfterSeconds) * 1000),
      lock_(tk),
      exit_prompt_(tk, options.kiosk_exit_code_sha256.value_or(""),
                   [this] { end_ = End::kExitCode; }) {}

void KioskDesk::guard(QuizHooks& hooks) {
  // The hook already there is moved into the new one and runs only once the grab is held; with
  // none, nullopt is answered.
  hooks.admit = [this, inner = std::move(hooks.admit)](const std::string& typed,
                                                       QuizHooks::Admission answer) {
    if (!lock_.held()) return answer(kNotLockedYet);
    lock_.clear_selections();
    if (inner) return inner(typed, std::move(answer));
    answer(std::nullopt);
  };
  if (hooks.resume_offer) {
    hooks.resume_offer->resume = [this, inner = std::move(hooks.resume_offer->resume)] {
      if (!lock_.held()) return app_->refuse_start(kNotLockedYet);
      lock_.clear_selections();
      inner();
    };
  }
  hooks.finished = [this, inner = std::move(hooks.finished)](const QuizApp& app) {
    lock_.clear_selections();
    next_by_itself_.schedule(next_after_ms_);
    return inner ? inner(app) : std::nullopt;
  };
  hooks.next_candidate = [this] { end_ = End::kNextCandidate; };
}

KioskDesk::End KioskDesk::run_sitting(QuizApp& app) {
  app_ = &app;
  end_.reset();
  lock_.ignore_close();
  while (!end_) {
    // Looked at before each wait: with the window gone, no event might come to end the loop.
    if (Tk_GetNumMainWindows() == 0)
      end_ = End::kWindowGone;
    else
      Tcl_DoOneEvent(TCL_ALL_EVENTS);
  }
  // Left pending, the timer could end the next candidate's sitting.
  next_by_itself_.cancel();
  app_ = nullptr;
  return *end_;
}

void KioskDesk::clear_window() {
  if (!tk_.exists(".")) return;
  for (const auto& child : tk_.children(".")) tk_.call("destroy", child);
  lock_.clear_selections();
}
