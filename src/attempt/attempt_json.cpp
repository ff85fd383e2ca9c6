/*
 * Turns an attempt into one line of JSON and back, and a list of options likewise. Writing puts up
 * with bad text so that an attempt is not lost, while reading an attempt is strict and throws on a
 * missing or mistyped required field. Values added to the format over time are optional on
 * reading.
 */
#include "attempt/attempt_json.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "attempt/time_text.h"

using nlohmann::json;

std::string options_json(const std::vector<std::string>& options) {
  return json(options).dump(-1, ' ', false, json::error_handler_t::replace);
}

std::vector<std::string> options_from_json(const std::string& text) {
  // With exceptions turned off, text that is not JSON gives a discarded value, which is no array
  // and so yields an empty list.
  const json j = json::parse(text, nullptr, false);
  if (!j.is_array()) return {};
  std::vector<std::string> options;
  for (const auto& option : j) {
    // Entries that are not strings are dropped: ["a",3,"b"] gives a and b.
    if (option.is_string()) options.push_back(option.get<std::string>());
  }
  return options;
}

std::string attempt_to_json(const Attempt& a) {
  json answers = json::array();
  for (const auto& r : a.answers) {
    answers.push_back({{"position", r.position},
                       {"shown_position", r.shown_position},
                       {"prompt", r.prompt},
                       {"options_shown", r.options_shown},
                       {"chosen", r.chosen ? json(*r.chosen) : json(nullptr)},
                       {"correct", r.correct},
                       {"is_correct", r.is_correct}});
  }
  json j = {{"id", a.id},
            {"candidate", a.candidate},
            {"started_at", iso_utc_micros(a.started_at)},
            {"finished_at", iso_utc_micros(a.finished_at)},
            {"ended_by", a.ended_by},
            {"bank_sha256", a.bank_sha256},
            {"score", a.score},
            {"questions", a.questions},
            {"percent", a.percent},
            {"seed", a.seed ? json(*a.seed) : json(nullptr)},
            {"pass_mark", a.pass_mark ? json(*a.pass_mark) : json(nullptr)},
            {"passed", a.passed ? json(*a.passed) : json(nullptr)},
            {"answers", answers}};
  // These four are left out when they have no value, whereas seed, pass_mark and passed are
  // written as null. The reader takes both forms as none.
  if (a.exam) j["exam"] = *a.exam;
  if (a.exam_id) j["exam_id"] = *a.exam_id;
  if (a.bank_file) j["bank_file"] = *a.bank_file;
  if (a.attempts_allowed) j["attempts_allowed"] = *a.attempts_allowed;
  // Never throws: a text that is not UTF-8 (which the entry points refuse)
  // gets U+FFFD rather than costing the whole attempt.
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

Attempt attempt_from_json(const std::string& text) {
  try {
    const json j = json::parse(text);
    Attempt a;
    a.id = j.at("id").get<std::string>();
    a.candidate = j.at("candidate").get<std::string>();
    const auto started = parse_iso_utc(j.at("started_at").get<std::string>());
    const auto finished = parse_iso_utc(j.at("finished_at").get<std::string>());
    // This is not a json::exception, so it passes the catch below and reaches the caller with its
    // own message.
    if (!started || !finished) throw std::runtime_error("a time that is no time");
    a.started_at = *started;
    a.finished_at = *finished;
    a.ended_by = j.at("ended_by").get<std::string>();
    a.bank_sha256 = j.at("bank_sha256").get<std::string>();
    a.score = j.at("score").get<int>();
    a.questions = j.at("questions").get<int>();
    a.percent = j.at("percent").get<std::string>();
    // Attempts spooled by release 1.0 have none of these.
    const auto optional_text = [&](const char* key) -> std::optional<std::string> {
      // Only an absent key or a null means none. A value of another type still throws, so a
      // damaged field is not mistaken for a missing one.
      if (!j.contains(key) || j.at(key).is_null()) return std::nullopt;
      return j.at(key).get<std::string>();
    };
    a.seed = optional_text("seed");
    a.pass_mark = optional_text("pass_mark");
    if (j.contains("passed") && !j.at("passed").is_null()) a.passed = j.at("passed").get<bool>();
    a.exam = optional_text("exam");
    a.exam_id = optional_text("exam_id");
    a.bank_file = optional_text("bank_file");
    if (j.contains("attempts_allowed") && !j.at("attempts_allowed").is_null()) {
      a.attempts_allowed = j.at("attempts_allowed").get<int>();
    }
    for (const auto& r : j.at("answers")) {
      AnswerRecord record;
      record.position = r.at("position").get<int>();
      // Without a shown position the bank's own is used, as if the questions had not been
      // shuffled: position 4 is then shown position 4.
      record.shown_position = r.value("shown_position", record.position);
      if (r.contains("options_shown")) {
        record.options_shown = r.at("options_shown").get<std::vector<std::string>>();
      }
      record.prompt = r.at("prompt").get<std::string>();
      if (!r.at("chosen").is_null()) record.chosen = r.at("chosen").get<std::string>();
      record.correct = r.at("correct").get<std::string>();
      record.is_correct = r.at("is_correct").get<bool>();
      a.answers.push_back(std::move(record));
    }
    return a;
  } catch (const json::exception& e) {
    // The library's exceptions leave as runtime_error, the type used for a bad time too, so
    // callers need not know of the JSON library.
    throw std::runtime_error(std::string("a spooled attempt that cannot be read: ") + e.what());
  }
}
