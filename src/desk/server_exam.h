#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desk/desk_window.h"
#include "desk/journal_writer.h"
#include "desk/reading_aloud.h"
#include "desk/server_journal.h"
#include "desk/server_line.h"
#include "desk/server_replies.h"
#include "exam/exam_intro.h"
#include "exam/options.h"
#include "quiz/quiz_app.h"
#include "tk/event_calls.h"
#include "tk/interp.h"

// One sitting of an exam published on a server (--exam-name): the server
// draws the questions, keeps each choice as it is made, holds the clock and
// works out the result from a key this desk never sees. The desk shows the
// questions, sends the choices in order (kept in its journal should the
// server be out of reach, and sent when it is back), and shows the result
// the server gives.
class ServerExam {
 public:
  // Asks the server for the exam before any window opens, for a few
  // seconds at most; throws records::Refused when the server refuses it
  // for good (no such exam, a role without its grants).
  explicit ServerExam(const Options& options);
  ServerExam(const ServerExam&) = delete;
  ServerExam& operator=(const ServerExam&) = delete;

  QuizHooks take_hooks() { return std::move(hooks_); }
  void attach(tk::Interp& tk, QuizApp& app);
  // The window has gone: the call under way finishes; the rest is journaled.
  void detach();

 private:
  // What the intro tells, from the server.
  using Facts = ExamFacts;
  void ask_facts_before_window();
  void set_hooks();
  ExamIntro told_intro() const;
  void send_left_sittings();
  void admit(const std::string& typed, QuizHooks::Admission answer);
  void take_sitting(const nlohmann::json& sitting);
  void start_countdown();
  void send_choices(const QuizApp& app);
  void follow_server_clock(const ServerLine::Reply& reply);
  void beat();
  void heard(const ServerLine::Reply& reply);
  void resume_at(const std::map<int, std::optional<int>>& choices);
  void deliver(const std::string& function, const nlohmann::json& arguments,
               std::function<void(const ServerLine::Reply&)> then = {});
  std::optional<std::string> finish(const QuizApp& app);
  void show_result(const ServerLine::Reply& reply);
  void resume_left();
  void resumed(const ServerLine::Reply& reply);
  void reachable(bool reachable);
  void poll();

  const Options& options_;
  ServerLine line_;
  // After the line: gone first, its last writes handing their sends to it.
  JournalWriter journal_writer_;
  std::optional<Facts> facts_;
  QuizHooks hooks_;
  // The sitting: whose, its id, its questions (without a key), the choices
  // sent, and the last sequence number given to one.
  std::string candidate_, attempt_id_;
  std::vector<Question> questions_, keyed_;
  std::map<int, std::optional<int>> sent_;
  long long sequence_ = 0;
  std::optional<long long> ms_left_;
  std::optional<ServerJournal> journal_;
  // A sitting this desk left unfinished, offered to resume.
  std::optional<std::pair<ServerJournal, ServerJournal::Read>> left_;
  bool reachable_ = true;
  bool finished_ = false;
  // The invigilator released the sitting, or it went on at another desk.
  bool moved_away_ = false;
  // Sat by a ticket: the hooks go to the window, this stays.
  bool by_ticket_ = false;
  tk::Interp* tk_ = nullptr;
  QuizApp* app_ = nullptr;
  ReadingAloud reading_aloud_;
  DeskWindow window_;
  tk::TimerCall poll_{[this] { poll(); }};
  tk::TimerCall heartbeat_{[this] { beat(); }};
  bool beating_ = false;
};
