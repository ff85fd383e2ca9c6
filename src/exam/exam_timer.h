#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "exam/exam_description.h"

// The exam's time limit, counted on the monotonic clock: setting the system
// clock changes nothing, and a suspended machine's sleep is not counted
// (the exam is paused with it), so neither gives nor takes time.
class ExamTimer {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = std::function<Clock::time_point()>;

  explicit ExamTimer(std::chrono::minutes limit, Now now = Clock::now);

  // Starts the count; used: the time a sitting taken up again had used.
  void start(std::chrono::milliseconds used = {});
  // Starts (or starts again) with left to go; a limit extended by extra
  // time grows to hold it.
  void start_left(std::chrono::milliseconds left);
  // The time used so far (none before the start), at most the limit.
  std::chrono::milliseconds used() const;
  // Whole seconds left, rounded up (so 0 only when the time is up).
  std::chrono::seconds remaining() const;
  bool expired() const { return started_ && remaining().count() == 0; }
  // How long until the seconds shown next change (or the time is up).
  std::chrono::milliseconds until_next_second() const;

  // "39:58"; over an hour "1:05:00".
  static std::string clock_text(std::chrono::seconds left);
  // The window title while the countdown runs; the last five minutes stand out.
  static std::string title(std::chrono::seconds left,
                           const std::string& exam_title = kStandardTitle);

 private:
  std::chrono::minutes limit_;
  Now now_;
  bool started_ = false;
  Clock::time_point deadline_{};
};
