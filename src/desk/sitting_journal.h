#pragma once

#include <chrono>
#include <span>
#include <string>

#include "exam/exam_timer.h"
#include "exam/sitting.h"
#include "exam/sitting_journal.h"
#include "questions/question.h"
#include "quiz/quiz_app.h"
#include "records/records_client.h"

// How often the sitting under way is written, whatever the candidate does.
inline constexpr int kProgressEveryMs = 15000;

// With --record, the sitting under way is written to the desk's journal as
// it goes: its skeleton at Start, then its progress at every Confirm and
// move and every 15 seconds. A write that fails costs nothing but a line
// under the questions: the result is kept at the end as always.
class SittingJournal {
 public:
  SittingJournal(records::Recorder& recorder, std::string bank_file)
      : recorder_(recorder), bank_file_(std::move(bank_file)) {}

  void begin(const Sitting& sitting, std::span<const Question> shown, QuizApp& app);
  // A sitting taken up again: its journal is there, and its time runs on.
  void resume(const std::string& id, std::chrono::milliseconds used);
  // The time used is written as it will be at the next write (kill the
  // program, and the time left never grows); closing writes it exact.
  void write(QuizApp& app, bool closing = false);

 private:
  SittingProgress progress(const QuizApp& app) const;
  void failed(QuizApp& app, const std::exception& e);

  records::Recorder& recorder_;
  std::string bank_file_;
  std::string id_;
  ExamTimer::Clock::time_point began_{};
  std::chrono::milliseconds used_before_{};
  bool warned_ = false;
};
