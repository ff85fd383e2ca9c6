#include "desk/server_exam.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>

#include "desk/desk_sitting.h"
#include "desk/server_replies.h"
#include "exam/exam_timer.h"
#include "text/error_line.h"

using nlohmann::json;
using Outcome = ServerLine::Outcome;

namespace {

constexpr int kPollMs = 100;
// How often a desk tells the server it is there (the room flags one silent
// for 45 s) and learns the time it leaves.
constexpr int kHeartbeatMs = 10000;
// How long the window waits for the server's first answer.
constexpr auto kFactsWait = std::chrono::seconds(3);
constexpr const char* kCannotBegin =
    "The exam server cannot be reached: the exam cannot begin until it answers. Try again in a "
    "moment.";
constexpr const char* kKeptHere =
    "The exam server cannot be reached: your answers are kept on this desk and sent when it is "
    "back.";
constexpr const char* kBack = "The exam server answers again: your answers are sent to it.";
constexpr const char* kSubmitting = "Submitting your answers to the exam server\u2026";
constexpr const char* kEndedByInvigilator =
    "The invigilator ended your exam: your answers were submitted.";
constexpr const char* kMovedAway =
    "The invigilator moved your exam to another desk: it goes on where you start it again.";
constexpr const char* kMovedNote =
    "Nothing was submitted here: the exam server holds your answers for the desk where it goes "
    "on.";
constexpr const char* kResultLater =
    "The exam server cannot be reached: your answers are kept on this desk, and your result "
    "comes when the server has them.";

// A field of the server's reply as text, or "" when it is missing or no text.
std::string text_field(const json& reply, const char* field) {
  if (!reply.is_object() || !reply.contains(field) || !reply[field].is_string()) return {};
  return reply[field].get<std::string>();
}

// Where a sitting stands by the server's heartbeat: "sitting", "finished",
// "released", "moved", or "" when the server could not say.
std::string standing_of(const ServerLine::Reply& reply) {
  if (reply.outcome != Outcome::kDone) return {};
  const json beat = json::parse(reply.text, nullptr, false);
  if (beat.is_object() && beat.contains("submitted") && beat["submitted"] == true) {
    return "finished";
  }
  const std::string state = text_field(beat, "state");
  return state.empty() ? "sitting" : state;
}

std::string host_name() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

}  // namespace

ServerExam::ServerExam(const Options& options)
    : options_(options), line_(*options.record), candidate_(options.candidate.value_or("")) {
  // Before any call: the line's thread reads it.
  line_.on_reachable([this](bool reachable) { this->reachable(reachable); });
  ask_facts_before_window();
  send_left_sittings();
  set_hooks();
}

// The exam's intro comes from the server. A server slow to answer is not
// waited for long: the window opens with the exam's name, and Start asks again.
void ServerExam::ask_facts_before_window() {
  auto asked = std::make_shared<std::promise<ServerLine::Reply>>();
  auto answer = asked->get_future();
  const std::string name = *options_.exam_name;
  line_.post([asked, name](ServerLine& line) { asked->set_value(line.call("exam", {name})); });
  if (answer.wait_for(kFactsWait) != std::future_status::ready) return;
  const ServerLine::Reply reply = answer.get();
  if (reply.outcome == Outcome::kRefused) {
    throw records::Refused(reply.text + where_set(options_, "exam-name"));
  }
  if (reply.outcome == Outcome::kDone) facts_ = exam_facts_from(reply.text);
}

void ServerExam::set_hooks() {
  hooks_.exam_title = facts_ ? facts_->title : *options_.exam_name;
  hooks_.intro = told_intro();
  if (!facts_) hooks_.intro_note = kCannotBegin;
  // A ticket is asked for whatever --candidate says: the server names its candidate.
  by_ticket_ = facts_ && facts_->tickets;
  hooks_.ask_ticket = by_ticket_;
  hooks_.ask_candidate_name = by_ticket_ || !options_.candidate.has_value();
  // Unknown until the server answers: asked, and left empty when not needed.
  hooks_.ask_access_code = !facts_ || facts_->access_code;
  hooks_.answer_sheet = !facts_ || facts_->show_answers;
  if (facts_) hooks_.pass_mark = facts_->pass_mark;
  if (options_.screens.value_or(Screens::kExam) == Screens::kExam) show_exam_screens(hooks_);
  hooks_.result_awaited = true;
  hooks_.admit = [this](const std::string& typed, QuizHooks::Admission answer) {
    admit(typed, std::move(answer));
  };
  hooks_.started = [this](const std::string&) { start_countdown(); };
  hooks_.moved = [this](const QuizApp& app) { send_choices(app); };
  hooks_.finished = [this](const QuizApp& app) { return finish(app); };
  if (options_.read_aloud) reading_aloud_.set_up(hooks_);
  // A ticket's sitting left unfinished here goes on by the ticket typed
  // again (the server gives its candidate's sitting back), never by a name.
  if (left_ && !by_ticket_) {
    const std::string whose = left_->second.heading.candidate;
    hooks_.resume_offer = QuizHooks::ResumeOffer{
        "An unfinished exam of " + whose + " can be resumed.", whose, [this] { resume_left(); },
        [this](const std::string& typed) {
          // The same candidate's new exam leaves the old one as it stands on the server.
          const std::string starting = typed.empty() ? candidate_ : typed;
          if (starting != left_->second.heading.candidate) return;
          const ServerJournal old = left_->first;
          line_.post([old](ServerLine&) mutable { old.remove(); });
        }};
  }
}

ExamIntro ServerExam::told_intro() const {
  // Nothing is told of an exam the server has not described: not "0
  // questions", not "no time limit".
  if (!facts_) {
    return {*options_.exam_name, "What this exam asks is told once the exam server answers.",
            "Start the exam"};
  }
  IntroFacts told;
  told.title = facts_->title;
  told.text = facts_->intro;
  told.questions = facts_->questions;
  told.minutes = facts_->minutes;
  told.pass_mark = facts_->pass_mark;
  // Sat by a ticket, the candidate is whom the ticket names, not --candidate.
  if (!facts_->tickets) told.candidate = options_.candidate;
  return exam_intro(told);
}

// What this desk left unsent for this exam goes first, in order; a sitting
// it left unfinished is offered to resume, while the server still has it
// as this desk's. A journal goes once its submit is taken, or once the
// server says its sitting finished or went on at another desk; never before.
void ServerExam::send_left_sittings() {
  for (auto& [journal, read] : ServerJournal::left(*options_.record, *options_.exam_name)) {
    const bool submitted = !read.calls.empty() && read.calls.back().function == "submit";
    // Another candidate's sitting is sent on, never offered under this one's name.
    const bool theirs = !options_.candidate || *options_.candidate == read.heading.candidate;
    auto standing = std::make_shared<std::promise<std::string>>();
    auto told = standing->get_future();
    line_.post([journal, read, submitted, standing](ServerLine& line) mutable {
      std::optional<ServerLine::Reply> last;
      for (const auto& call : read.calls) {
        last = line.deliver(call.function, call.arguments);
        if (!last) return;  // the line stopped
      }
      if (submitted && last->outcome == Outcome::kDone) {
        journal.remove();
        return standing->set_value("finished");
      }
      const std::string state = standing_of(line.call("heartbeat", {read.heading.attempt_id}));
      if (state == "finished" || state == "moved") journal.remove();
      standing->set_value(state);
    });
    if (submitted || !theirs) continue;
    // Asked for a few seconds at most, and only of a server that answered.
    const bool told_in_time = facts_ && told.wait_for(kFactsWait) == std::future_status::ready;
    const std::string state = told_in_time ? told.get() : "";
    if (state.empty() || state == "sitting") left_.emplace(journal, read);
  }
}

void ServerExam::admit(const std::string& typed, QuizHooks::Admission answer) {
  if (!typed.empty()) candidate_ = typed;
  const json arguments = {*options_.exam_name, candidate_, app_->access_code(),
                          options_.desk.value_or(host_name())};
  const bool knew_facts = facts_.has_value();
  ServerJournal::Heading heading{*options_.record, *options_.exam_name, "", candidate_};
  line_.post(
      [this, arguments, knew_facts, heading, answer = std::move(answer)](ServerLine& line) mutable {
        std::optional<ServerLine::Reply> facts;
        if (!knew_facts) facts = line.call("exam", {arguments[0]});
        const ServerLine::Reply begun = line.call("begin", arguments);
        // The journal is a file written durably: made here, off the event loop.
        std::optional<ServerJournal> journal;
        std::string journal_fault;
        if (begun.outcome == Outcome::kDone) {
          try {
            const json sitting = json::parse(begun.text);
            heading.attempt_id = handle_of(sitting);
            // Sat by a ticket, the candidate is the one the server names.
            heading.candidate = sitting.value("candidate", heading.candidate);
            journal = ServerJournal::begin(heading);
          } catch (const std::exception& e) {
            journal_fault = e.what();
          }
        }
        line.reply([this, facts, begun, journal, journal_fault, answer] {
          if (facts && facts->outcome == Outcome::kDone && !facts_) {
            facts_ = exam_facts_from(facts->text);
            if (facts_) app_->set_result_rules(facts_->pass_mark, facts_->show_answers);
          }
          if (begun.outcome == Outcome::kUnreachable) return answer(std::string(kCannotBegin));
          if (begun.outcome == Outcome::kRefused) return answer(begun.text);
          // A sitting released from another desk goes on with its answers.
          std::map<int, std::optional<int>> taken_up;
          try {
            if (!journal) throw std::runtime_error(journal_fault);
            const json sitting = json::parse(begun.text);
            take_sitting(sitting);
            taken_up = choices_of(sitting);
            journal_ = journal;
            if (by_ticket_) candidate_ = sitting.value("candidate", candidate_);
          } catch (const std::exception& e) {
            return answer(std::string("The exam cannot begin: ") + e.what());
          }
          app_->take_questions(questions_);
          answer(std::nullopt);
          if (!taken_up.empty()) resume_at(taken_up);
          if (by_ticket_) app_->show_question_note("Sitting as " + candidate_ + ".");
        });
      });
}

void ServerExam::take_sitting(const json& sitting) {
  attempt_id_ = handle_of(sitting);
  questions_ = questions_from(sitting.at("questions"));
  ms_left_ = ms_left_from(sitting);
  // Choices made at another desk are numbered on from the last the server holds.
  if (sitting.contains("sequence") && sitting["sequence"].is_number_integer()) {
    sequence_ = std::max(sequence_, sitting["sequence"].get<long long>());
  }
}

void ServerExam::start_countdown() {
  if (!heartbeat_.pending()) heartbeat_.schedule(kHeartbeatMs);
  if (!ms_left_ || !facts_ || !facts_->minutes || !tk_) return;
  const std::chrono::minutes minutes(*facts_->minutes);
  if (!window_.countdown) {
    window_.count_down(*tk_, *app_, minutes, facts_->title,
                       options_.screens.value_or(Screens::kExam) == Screens::kExam);
  }
  window_.countdown->start_left(std::chrono::milliseconds(*ms_left_));
}

// Each reply to a choice or a heartbeat tells the time the server leaves:
// the countdown keeps to it, should the desk's clock have drifted from it
// or the invigilator have granted more.
void ServerExam::follow_server_clock(const ServerLine::Reply& reply) {
  if (reply.outcome != Outcome::kDone || !window_.countdown || finished_ || !facts_ ||
      !facts_->minutes) {
    return;
  }
  const auto left = ms_left_from(json::parse(reply.text, nullptr, false));
  if (!left) return;
  const auto added = std::chrono::milliseconds(*left) - window_.countdown->remaining();
  if (std::chrono::abs(added) > std::chrono::seconds(2)) {
    ms_left_ = left;
    start_countdown();
  }
  // Time granted says so, not a clock that jumps without a word (a grant is
  // whole minutes; a desk's clock drifts by seconds).
  if (added >= std::chrono::seconds(30) && app_ != nullptr) {
    const auto minutes = std::chrono::round<std::chrono::minutes>(added).count();
    app_->show_question_note(std::to_string(minutes) +
                             (minutes == 1 ? " minute was" : " minutes were") + " added: " +
                             ExamTimer::clock_text(std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::milliseconds(*left))) +
                             " left.");
  }
}

// Every few seconds while the questions are on the screen, off the event loop.
void ServerExam::beat() {
  heartbeat_.schedule(kHeartbeatMs);
  if (attempt_id_.empty() || finished_ || beating_) return;
  beating_ = true;
  const std::string id = attempt_id_;
  line_.post([this, id](ServerLine& line) {
    const auto reply = line.call("heartbeat", {id});
    line.reply([this, reply] {
      beating_ = false;
      heard(reply);
    });
  });
}

// The server's word on the sitting: the invigilator may have ended it, or
// released it to another desk; either ends it here.
void ServerExam::heard(const ServerLine::Reply& reply) {
  if (app_ == nullptr || finished_ || !app_->in_questions()) return;
  if (reply.outcome == Outcome::kRefused) {
    app_->show_question_note(reply.text);
    app_->time_up();
    return;
  }
  const std::string state = standing_of(reply);
  if (state == "released" || state == "moved") {
    // Not this desk's any more: nothing is submitted from here.
    moved_away_ = true;
    app_->time_up(std::string(kMovedAway));
  } else if (state == "finished") {
    const bool by_invigilator =
        text_field(json::parse(reply.text, nullptr, false), "ended_by") == "invigilator";
    app_->time_up(by_invigilator ? std::optional<std::string>(kEndedByInvigilator) : std::nullopt);
  } else if (state == "sitting") {
    follow_server_clock(reply);
  }
}

// Each answer that changed since it was last sent, in order, journaled first.
void ServerExam::send_choices(const QuizApp& app) {
  if (attempt_id_.empty()) return;
  for (const auto& [position, chosen] : app.answers().given()) {
    const auto sent = sent_.find(position);
    if (sent != sent_.end() && sent->second == chosen) continue;
    sent_[position] = chosen;
    deliver("choice",
            {attempt_id_, std::to_string(position),
             chosen ? json(std::to_string(*chosen)) : json(nullptr), std::to_string(++sequence_)},
            [this](const ServerLine::Reply& reply) { follow_server_clock(reply); });
  }
}

void ServerExam::deliver(const std::string& function, const json& arguments,
                         std::function<void(const ServerLine::Reply&)> then) {
  const ServerJournal journal = *journal_;
  // Written first, on a thread of its own (the line may be waiting for a
  // server that does not answer), then sent in the same order.
  journal_writer_.post([this, journal, function, arguments, then]() mutable {
    try {
      journal.append({function, arguments});
    } catch (const std::exception& e) {
      print_error(std::string("warning: ") + e.what());
    }
    line_.post([journal, function, arguments, then](ServerLine& line) mutable {
      const auto reply = line.deliver(function, arguments);
      if (!reply) return;
      // A submit refused (the sitting went on elsewhere) keeps the journal.
      if (function == "submit" && reply->outcome == Outcome::kDone) journal.remove();
      if (then) line.reply([then, reply] { then(*reply); });
    });
  });
}

std::optional<std::string> ServerExam::finish(const QuizApp& app) {
  send_choices(app);
  finished_ = true;
  const bool by_time = window_.countdown && window_.countdown->expired();
  if (window_.countdown) window_.countdown->stop();
  if (attempt_id_.empty()) return std::nullopt;
  if (moved_away_) return std::string(kMovedNote);
  deliver("submit", {attempt_id_, by_time ? "true" : "false"},
          [this](const ServerLine::Reply& reply) { show_result(reply); });
  return std::string(reachable_ ? kSubmitting : kResultLater);
}

// The result as the server worked it out: the questions with the key it
// gave (or, without one, marked only as right or not) and the choices as it
// counted them.
void ServerExam::show_result(const ServerLine::Reply& reply) {
  if (app_ == nullptr) return;
  if (reply.outcome != Outcome::kDone) {
    app_->show_result_note(reply.text);
    return;
  }
  auto result = result_from(reply.text, questions_);
  if (!result) {
    app_->show_result_note("The exam server's result could not be read; it is kept on the server.");
    return;
  }
  keyed_ = std::move(result->keyed);
  app_->show_result(keyed_, result->counted, {std::move(result->percent), result->passed});
  app_->show_result_note(std::nullopt);
}

void ServerExam::resume_left() {
  const std::string id = left_->second.heading.attempt_id;
  line_.post([this, id](ServerLine& line) {
    const auto reply = line.call("sitting", {id});
    line.reply([this, reply] { resumed(reply); });
  });
}

void ServerExam::resumed(const ServerLine::Reply& reply) {
  if (app_ == nullptr) return;
  if (reply.outcome != Outcome::kDone) {
    app_->refuse_start(reply.outcome == Outcome::kUnreachable ? kCannotBegin : reply.text);
    return;
  }
  const json sitting = json::parse(reply.text, nullptr, false);
  std::map<int, std::optional<int>> choices;
  try {
    take_sitting(sitting);
    choices = choices_of(sitting);
  } catch (const json::exception&) {
    app_->refuse_start("The exam server's sitting could not be read.");
    return;
  }
  candidate_ = left_->second.heading.candidate;
  journal_ = left_->first;
  for (const auto& call : left_->second.calls) {
    if (call.function != "choice") continue;
    try {
      sequence_ = std::max(sequence_, std::stoll(call.arguments[3].get<std::string>()));
    } catch (const std::exception&) {
      // Not a number: the server refused it when it was sent again.
    }
  }
  if (questions_.empty()) return app_->refuse_start("The exam server's sitting has no questions.");
  resume_at(choices);
  if (sitting.value("submitted", false) || (ms_left_ && *ms_left_ == 0)) {
    app_->time_up();
    return;
  }
  start_countdown();
}

// The questions shown again with the choices the server holds, at the first
// left unanswered.
void ServerExam::resume_at(const std::map<int, std::optional<int>>& choices) {
  sent_ = choices;
  int on_show = 0;
  while (choices.contains(on_show)) ++on_show;
  app_->resume(questions_, choices, std::min(on_show, static_cast<int>(questions_.size()) - 1));
}

void ServerExam::reachable(bool reachable) {
  reachable_ = reachable;
  if (app_ == nullptr) return;
  if (app_->in_questions()) {
    app_->show_question_note(reachable ? kBack : kKeptHere);
  } else if (finished_ && !reachable) {
    app_->show_result_note(std::string(kResultLater));
  }
}

void ServerExam::poll() {
  line_.run_replies();
  poll_.schedule(kPollMs);
}

void ServerExam::attach(tk::Interp& tk, QuizApp& app) {
  tk_ = &tk;
  app_ = &app;
  window_.ask_before_closing(tk, app, true);
  poll_.schedule(kPollMs);
}

void ServerExam::detach() {
  poll_.cancel();
  heartbeat_.cancel();
  window_.release();
  app_ = nullptr;
}
