/*
 * Keeps a countdown as one deadline set by start or start_left. The time used, the seconds left
 * and the wait for the next change are worked out from it against the clock when asked. The text
 * helpers hold no state and format the seconds they are given.
 */
#include "exam/exam_timer.h"

#include <algorithm>
#include <cstdio>

ExamTimer::ExamTimer(std::chrono::minutes limit, Now now) : limit_(limit), now_(std::move(now)) {}

void ExamTimer::start(std::chrono::milliseconds used) {
  // Time used beyond the limit is cut to it, so the deadline is now at the earliest; 20 of 60
  // minutes used leaves 40.
  deadline_ = now_() + limit_ - std::min<Clock::duration>(used, limit_);
  started_ = true;
}

void ExamTimer::start_left(std::chrono::milliseconds left) {
  left = std::max(left, std::chrono::milliseconds(0));
  // With a limit of 60 minutes and 62.5 left, the limit becomes 63; otherwise used() would come
  // out negative.
  limit_ = std::max(limit_, std::chrono::ceil<std::chrono::minutes>(left));
  deadline_ = now_() + left;
  started_ = true;
}

std::chrono::milliseconds ExamTimer::used() const {
  if (!started_) return {};
  const auto left = std::max(deadline_ - now_(), Clock::duration::zero());
  return std::chrono::duration_cast<std::chrono::milliseconds>(limit_ - left);
}

std::chrono::seconds ExamTimer::remaining() const {
  if (!started_) return limit_;
  const auto left = deadline_ - now_();
  if (left <= Clock::duration::zero()) return std::chrono::seconds(0);
  return std::chrono::ceil<std::chrono::seconds>(left);
}

std::chrono::milliseconds ExamTimer::until_next_second() const {
  const auto left = deadline_ - now_();
  if (left <= Clock::duration::zero()) return std::chrono::milliseconds(0);
  // The shown seconds change when the time left crosses a whole second.
  const auto past_whole = left - std::chrono::floor<std::chrono::seconds>(left);
  // With 12.3 s left 13 is shown, and 12 follows in 0.3 s; with exactly 12 s left the wait is a
  // full second, not zero.
  const auto wait = past_whole == Clock::duration::zero() ? std::chrono::seconds(1) : past_whole;
  return std::chrono::ceil<std::chrono::milliseconds>(wait);
}

std::string ExamTimer::clock_text(std::chrono::seconds left) {
  const long total = static_cast<long>(left.count());
  char text[32];
  if (total >= 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
  }
  return text;
}

std::string ExamTimer::title(std::chrono::seconds left, const std::string& exam_title) {
  if (left <= std::chrono::minutes(5)) {
    return exam_title + " \u2014 \u26a0 " + clock_text(left) + " LEFT";
  }
  return exam_title + " \u2014 " + clock_text(left) + " left";
}
