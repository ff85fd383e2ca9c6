#pragma once

#include <chrono>
#include <future>
#include <optional>
#include <string>

#include "quiz/quiz_app.h"
#include "records_module/records_client.h"
#include "tk/event_calls.h"
#include "tk/interp.h"

// Whether a candidate may begin an exam that allows so many finished
// attempts: the store counts theirs, asked off the event loop. A store that
// cannot be asked within a few seconds lets the exam begin, and the attempt
// is then counted by the store as it is kept (and flagged over_attempts
// when there were as many already).
class AttemptsAdmission {
 public:
  AttemptsAdmission(records::Recorder& recorder, std::string exam, int allowed)
      : recorder_(recorder), exam_(std::move(exam)), allowed_(allowed) {}
  AttemptsAdmission(const AttemptsAdmission&) = delete;
  AttemptsAdmission& operator=(const AttemptsAdmission&) = delete;
  ~AttemptsAdmission() { stop(); }

  // Asks the store for candidate; answer comes on the event loop.
  void ask(const std::string& candidate, QuizHooks::Admission answer);
  // Whether the exam began without the store's count.
  bool uncounted() const { return uncounted_; }
  // The window is going: nothing more is answered; a count still running ends
  // within the store's own time bounds.
  void stop();

  // The line that refuses a candidate who has as many attempts as allowed.
  static std::string refusal(const std::string& candidate, long long finished, int allowed);

 private:
  void poll();
  void answer(std::optional<std::string> refusal, bool counted);

  records::Recorder& recorder_;
  const std::string exam_;
  const int allowed_;
  std::string candidate_;
  bool uncounted_ = false;
  QuizHooks::Admission answer_;
  std::future<std::optional<long long>> count_;
  std::chrono::steady_clock::time_point asked_at_;
  tk::TimerCall poll_{[this] { poll(); }};
};
