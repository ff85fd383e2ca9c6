/*
 * Keeps the exam's clock going as a chain of ticks: either start sets the timer and ticks at once,
 * and a tick that finds time left schedules the next.
 */
#include "quiz/countdown.h"

Countdown::Countdown(tk::Interp& tk, std::string window, ExamTimer timer,
                     std::function<void()> time_up, std::string title,
                     std::function<void(std::chrono::seconds left)> shown)
    : tk_(tk),
      window_(std::move(window)),
      timer_(std::move(timer)),
      time_up_(std::move(time_up)),
      shown_(std::move(shown)),
      title_(std::move(title)) {}

void Countdown::start(std::chrono::milliseconds used) {
  timer_.start(used);
  // Set before tick(), which returns at once while this is false and would schedule nothing.
  running_ = true;
  tick();
}

void Countdown::start_left(std::chrono::milliseconds left) {
  timer_.start_left(left);
  running_ = true;
  tick();
}

void Countdown::stop() {
  // A repeated stop leaves alone whatever title the window has been given since.
  if (!running_) return;
  running_ = false;
  next_tick_.cancel();
  if (tk_.exists(window_)) tk_.call("wm", "title", window_, title_);
}

void Countdown::tick() {
  if (!running_ || !tk_.exists(window_)) return;
  const auto left = timer_.remaining();
  tk_.call("wm", "title", window_, ExamTimer::title(left, title_));
  if (shown_) shown_(left);
  if (left.count() == 0) {
    // Stopped first, so running_ is already false and the plain title back when time_up_ runs;
    // shown_ has been told of zero by then.
    stop();
    time_up_();
    return;
  }
  next_tick_.schedule(static_cast<int>(timer_.until_next_second().count()));
}
