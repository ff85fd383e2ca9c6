/*
 * Publishes an exam to a server and lists the published ones. Publishing checks the options first,
 * so an exam refused here returns 2 before anything is sent. It then derives the two ids, builds
 * one JSON object from the description, options and questions, and sends it as text. The outcome
 * that comes back selects the wording of the printed line.
 */
#include <filesystem>
#include <nlohmann/json.hpp>

#include "attempt/candidate_name.h"
#include "commands/command.h"
#include "commands/standard_output.h"
#include "records_module/records_client.h"
#include "text/error_line.h"

namespace commands {

namespace {

using nlohmann::json;

// An unset shuffle and kNone both end at the last return. Without a default label, the compiler
// can warn when a new Shuffle value is not handled.
const char* shuffle_name(std::optional<Shuffle> shuffle) {
  switch (shuffle.value_or(Shuffle::kNone)) {
    case Shuffle::kQuestions:
      return "questions";
    case Shuffle::kOptions:
      return "options";
    case Shuffle::kBoth:
      return "both";
    case Shuffle::kNone:
      break;
  }
  return "none";
}

// An unset value becomes an explicit null, so its key is still present in the object.
template <class Value>
json or_null(const std::optional<Value>& value) {
  return value ? json(*value) : json(nullptr);
}

// The exam as the server keeps it: its texts, its rules, its bank with the key.
json published_exam(const Options& options, const QuestionBank& questions,
                    const std::string& exam_id, const std::string& bank_id) {
  const ExamDescription& exam = options.described;
  // Starts as an array because a default json is null, and an empty bank would then be sent as
  // null instead of [].
  json bank = json::array();
  for (const Question& q : questions) {
    bank.push_back({{"prompt", q.prompt}, {"options", q.options}, {"answer", q.answer}});
  }
  std::optional<std::string> bank_file;
  if (options.bank) {
    // Only the last path component is sent, so "/srv/banks/history.csv" becomes "history.csv" and
    // the folders stay out of the published exam. A name that candidate_name_fault objects to is
    // dropped, and bank_file goes as null.
    std::string name = std::filesystem::path(*options.bank).filename().string();
    if (!candidate_name_fault(name)) bank_file = std::move(name);
  }
  // The title is dereferenced unchecked: publish_exam has already refused an exam without one.
  // Unset tickets count as true here and in its check on typed names, and the two defaults must
  // agree.
  return {{"exam_id", exam_id},
          {"title", *exam.title},
          {"organisation", or_null(exam.organisation)},
          {"intro", or_null(exam.intro)},
          {"certificate_title", or_null(exam.certificate_title)},
          {"show_answers", exam.show_answers == ShowAnswers::kScoreOnly ? "score-only" : "all"},
          {"attempts", or_null(exam.attempts)},
          {"time_limit", or_null(options.time_limit)},
          {"pass_mark", options.pass_mark ? json(options.pass_mark->text) : json(nullptr)},
          {"shuffle", shuffle_name(options.shuffle)},
          {"draw", or_null(options.draw)},
          {"bank_sha256", bank_id},
          {"bank_file", or_null(bank_file)},
          {"questions", bank},
          {"access_code", or_null(exam.access_code)},
          {"tickets", exam.tickets.value_or(true)},
          {"clear_access_code", options.clear_access_code}};
}

// kNew leaves the switch for the plain "published " at the end. Each text ends in a space, as the
// title is appended directly.
const char* said_of(PublishOutcome outcome) {
  switch (outcome) {
    case PublishOutcome::kNew:
      break;
    case PublishOutcome::kCodeSetAnew:
      return "published already, its access code set anew: ";
    case PublishOutcome::kCodeKept:
      return "published already, its access code left as it was: ";
    case PublishOutcome::kCodeCleared:
      return "published already, its access code removed: ";
  }
  return "published ";
}

}  // namespace

// --publish TARGET --exam FILE: the exam kept on the server, by its id.
int publish_exam(const Invocation& call) {
  const Options& options = call.options;
  if (!options.exam) {
    print_error("option '--publish' needs '--exam FILE', the exam to publish (see quiz --help)");
    return 2;
  }
  if (!options.described.title) {
    print_error(*options.exam + ": a published exam is sat by its title: the file needs 'title'");
    return 2;
  }
  // A typed name proves nothing: a name may be sat again and again, so what
  // it returns must give no answer away.
  if (!options.described.tickets.value_or(true) &&
      options.described.show_answers != ShowAnswers::kScoreOnly) {
    print_error(*options.exam +
                ": an exam sat by typed names ('tickets = no') shows the score alone: it needs "
                "'show-answers = score-only'");
    return 2;
  }
  // The bank's id comes first because the exam's id is computed from it.
  const std::string bank_id = records::bank_identity(call.questions);
  const std::string exam_id = records::exam_identity(options.described, bank_id);
  // Setting a code and removing it in the same call contradict each other, so neither is chosen.
  if (options.clear_access_code && options.described.access_code) {
    print_error(*options.exam +
                ": option '--clear-access-code' removes the exam's access code, and the file "
                "gives one");
    return 2;
  }
  const PublishOutcome outcome = records::publish_exam(
      *options.publish, published_exam(options, call.questions, exam_id, bank_id).dump());
  // A draw of 20 from a bank of 50 prints "20 questions"; without a draw it prints "50 questions".
  const std::string count =
      std::to_string(options.draw.value_or(static_cast<int>(call.questions.size()))) + " questions";
  return write_out(said_of(outcome) + *options.described.title + " (" + count + "), exam id " +
                   exam_id + "\n");
}

// --exams TARGET: the published exams, newest first, as CSV.
int list_exams(const Invocation& call) {
  return write_out_stream([&](const WritePiece& write) {
    return records::list_exams(*call.options.list_exams, write);
  });
}

}  // namespace commands
