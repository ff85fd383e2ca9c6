#pragma once

#include <functional>
#include <string>

#include "exam/exam_timer.h"
#include "tk/event_calls.h"
#include "tk/interp.h"

// The time left, in the window's title while the exam runs (no widget of the
// screens moves for it), and the end of the exam when it is up. Its timer
// callback is cancelled by stop() and when it is destroyed.
class Countdown {
 public:
  // title: the window's title without the time (the exam's own, or the
  // standard one). shown, if given, is told the time left at every tick.
  Countdown(tk::Interp& tk, std::string window, ExamTimer timer, std::function<void()> time_up,
            std::string title = kStandardTitle,
            std::function<void(std::chrono::seconds left)> shown = {});

  void start(std::chrono::milliseconds used = {});  // Start was pressed, or a sitting resumed
  void start_left(std::chrono::milliseconds left);  // as told by a server's clock
  std::chrono::milliseconds used() const { return timer_.used(); }
  std::chrono::seconds remaining() const { return timer_.remaining(); }
  void stop();  // the result screen came: the title is the program's again
  // Shows the time left; ends the exam at zero, else waits for the next second.
  void tick();

  bool expired() const { return timer_.expired(); }

 private:
  tk::Interp& tk_;
  std::string window_;
  ExamTimer timer_;
  std::function<void()> time_up_;
  std::function<void(std::chrono::seconds left)> shown_;
  bool running_ = false;
  tk::TimerCall next_tick_{[this] { tick(); }, tk_.raw()};
  std::string title_;
};
