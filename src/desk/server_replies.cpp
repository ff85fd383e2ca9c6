/*
 * Turns what the server sends into the desk's own types. The two readers given text parse it
 * themselves and answer a nlohmann::json exception with none for the whole reply. Those given
 * parsed JSON let such exceptions pass to their caller when a required member is missing or of
 * another type. Most optional members are tested for their type first, so a null there reads as
 * absent.
 */
#include "desk/server_replies.h"

using json = nlohmann::json;

namespace {

std::optional<std::string> text_or_none(const json& object, const char* key) {
  // operator[] on a const json must not meet a missing key, so contains comes first.
  if (!object.contains(key) || !object[key].is_string()) return std::nullopt;
  return object[key].get<std::string>();
}

}  // namespace

std::optional<ExamFacts> exam_facts_from(const std::string& json_text) {
  try {
    const json exam = json::parse(json_text);
    ExamFacts facts;
    facts.title = exam.at("title").get<std::string>();
    facts.organisation = text_or_none(exam, "organisation");
    facts.intro = text_or_none(exam, "intro");
    // A missing member counts as "all"; one that is not text throws, and the whole exam reads as
    // none.
    facts.show_answers = exam.value("show_answers", "all") != "score-only";
    facts.questions = exam.at("questions").get<int>();
    // A limit of 30.5 or "30" is passed over, leaving no minutes, rather than refusing the exam.
    if (exam.contains("time_limit") && exam["time_limit"].is_number_integer()) {
      facts.minutes = exam["time_limit"].get<int>();
    }
    if (const auto mark = text_or_none(exam, "pass_mark")) facts.pass_mark = parse_pass_mark(*mark);
    facts.access_code = exam.value("access_code", false);
    facts.tickets = exam.value("tickets", false);
    return facts;
  } catch (const json::exception&) {
    return std::nullopt;
  }
}

std::vector<Question> questions_from(const json& shown) {
  std::vector<Question> questions;
  for (const json& q : shown) {
    // One entry without a prompt or options fails the whole list, so the positions of later
    // questions never shift.
    questions.emplace_back(q.at("prompt").get<std::string>(),
                           q.at("options").get<std::vector<std::string>>(), std::string());
  }
  return questions;
}

std::optional<long long> ms_left_from(const json& reply) {
  if (!reply.contains("ms_left") || !reply["ms_left"].is_number_integer()) return std::nullopt;
  return reply["ms_left"].get<long long>();
}

std::string handle_of(const json& sitting) {
  if (sitting.contains("handle") && sitting["handle"].is_string()) {
    return sitting["handle"].get<std::string>();
  }
  // With neither a handle nor an attempt_id in text form, this throws.
  return sitting.at("attempt_id").get<std::string>();
}

std::map<int, std::optional<int>> choices_of(const json& sitting) {
  std::map<int, std::optional<int>> choices;
  if (!sitting.contains("choices") || !sitting["choices"].is_array()) return choices;
  for (const json& choice : sitting["choices"]) {
    const int position = choice.at("position").get<int>();
    // A null choice keeps its position with nothing chosen, unlike a position left out; a repeated
    // position takes the later entry.
    choices[position] =
        choice.at("chosen").is_null() ? std::nullopt : std::optional(choice["chosen"].get<int>());
  }
  return choices;
}

std::optional<ServerResult> result_from(const std::string& json_text,
                                        std::span<const Question> shown) {
  try {
    const json result = json::parse(json_text);
    const json& answers = result.at("answers");
    const json& key = result.at("key");
    ServerResult read;
    read.keyed.assign(shown.begin(), shown.end());
    // Bounded by both lists: with five questions shown and three answers, positions 3 and 4 get no
    // entry in counted.
    for (std::size_t i = 0; i < read.keyed.size() && i < answers.size(); ++i) {
      std::optional<int> chosen;
      if (answers[i].at("chosen").is_number_integer()) chosen = answers[i]["chosen"].get<int>();
      read.counted[static_cast<int>(i)] = chosen;
      Question& question = read.keyed[i];
      if (key.is_array() && i < key.size()) {
        question.answer = key[i].get<std::string>();
      } else if (answers[i].value("is_correct", false) && chosen && *chosen >= 0 &&
                 *chosen < static_cast<int>(question.options.size())) {
        // With options A, B, C, chosen 1 and is_correct true, the answer becomes B; the range
        // check above keeps the index inside the options.
        question.answer = question.options[static_cast<std::size_t>(*chosen)];
      }
    }
    read.percent = result.at("percent").get<std::string>();
    // A null leaves passed unset, while a missing member makes the whole result none.
    if (result.at("passed").is_boolean()) read.passed = result["passed"].get<bool>();
    return read;
  } catch (const json::exception&) {
    return std::nullopt;
  }
}
