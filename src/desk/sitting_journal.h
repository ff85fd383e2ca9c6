#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include "exam/exam_timer.h"
#include "exam/sitting.h"
#include "exam/sitting_progress.h"
#include "questions/question.h"
#include "quiz/quiz_app.h"
#include "records_module/records_client.h"

// How often the sitting under way is written, whatever the candidate does.
inline constexpr int kProgressEveryMs = 15000;

// With --record, the sitting under way is written to the desk's journal as
// it goes: its skeleton at Start, then its progress at every Confirm and
// move and every 15 seconds. A write that fails costs nothing but a line
// under the questions: the result is kept at the end as always. A disk or a
// lock may make a write wait: writes run on a thread of their own, the
// latest progress replacing one not yet written, so the window never waits.
class SittingJournal {
 public:
  SittingJournal(records::Recorder& recorder, std::string bank_file);
  // Finishes the writes handed over.
  ~SittingJournal();
  SittingJournal(const SittingJournal&) = delete;
  SittingJournal& operator=(const SittingJournal&) = delete;

  void begin(const Sitting& sitting, std::span<const Question> shown, QuizApp& app);
  // A sitting taken up again: its journal is there, and its time runs on.
  void resume(const std::string& id, std::chrono::milliseconds used);
  // The time used is written as it will be at the next write (kill the
  // program, and the time left never grows); closing writes it exact.
  void write(QuizApp& app, bool closing = false);
  // Waits until every write handed over is done: before the attempt is kept
  // (which ends the journal), so no write comes after it. Any thread.
  void flush();

 private:
  struct Begin {
    std::string id, skeleton, progress;
  };
  struct Progress {
    std::string id, progress;
  };
  SittingProgress progress(const QuizApp& app) const;
  // On the window's thread: the line under the questions once a write failed.
  void tell_failure(QuizApp& app);
  void run_writes();
  // Writes what waits, one at a time; false once there is nothing more.
  bool write_next(std::unique_lock<std::mutex>& lock);

  records::Recorder& recorder_;
  std::string bank_file_;
  std::string id_;
  ExamTimer::Clock::time_point began_{};
  std::chrono::milliseconds used_before_{};
  bool shown_ = false;  // the line under the questions

  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Begin> begin_;
  std::optional<Progress> progress_;
  bool writing_ = false, stopping_ = false;
  std::optional<std::string> failure_;
  bool warned_ = false;
  std::thread writer_;
};
