/*
 * Writes a sitting's progress as JSON, reads it back strictly, and works out from it and the
 * skeleton what becomes of an unfinished sitting. abandoned_attempt scores the answers it had,
 * time_used_on_resume settles how much time is gone, and resume_line words the offer to continue.
 * Answers are keyed by position as shown and hold option indexes as shown, so they have meaning
 * only beside the skeleton's options_shown.
 */
#include "exam/sitting_progress.h"

#include <algorithm>
#include <ctime>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "attempt/pass_mark.h"
#include "attempt/percent.h"
#include "attempt/time_text.h"
#include "exam/exam_timer.h"

namespace {

using json = nlohmann::json;

// A whole number as the journal writes it; a fraction, or one beyond the
// type (1e300), is not read as some other number.
template <class Number>
Number whole(const json& value) {
  // Fractions are refused here, before get could cut them down to a whole number.
  if (!value.is_number_integer()) throw std::runtime_error("a number that is not a whole one");
  const auto wide = value.get<long long>();
  // An unsigned value above the largest signed 64-bit number would turn negative in wide and might
  // pass the range test below, so it is caught on its unsigned form.
  if (value.is_number_unsigned() && value.get<unsigned long long>() > 0x7fffffffffffffffULL) {
    throw std::runtime_error("a number out of range");
  }
  // The bounds are those of the type asked for: 3000000000 is refused as an int but accepted as a
  // long long.
  if (wide < std::numeric_limits<Number>::min() || wide > std::numeric_limits<Number>::max()) {
    throw std::runtime_error("a number out of range");
  }
  return static_cast<Number>(wide);
}

}  // namespace

std::string progress_to_json(const SittingProgress& progress) {
  json answers = json::array();
  for (const auto& [position, chosen] : progress.answers) {
    // Each answer becomes a pair, with null for one confirmed with nothing chosen: position 2 with
    // option 1 and position 3 with none give [[2,1],[3,null]].
    answers.push_back({position, chosen ? json(*chosen) : json(nullptr)});
  }
  return json{{"answers", std::move(answers)},
              {"on_show", progress.on_show},
              {"time_used_ms", progress.time_used.count()},
              {"written_at", iso_utc_micros(progress.written_at)},
              {"bank_file", progress.bank_file}}
      .dump();
}

SittingProgress progress_from_json(const std::string& text) {
  try {
    const json j = json::parse(text);
    SittingProgress progress;
    // at() throws when a key or element is missing, so answers, on_show, time_used_ms and
    // written_at are required. Should a position occur twice, the later pair replaces the earlier.
    for (const json& answer : j.at("answers")) {
      const json& chosen = answer.at(1);
      progress.answers[whole<int>(answer.at(0))] =
          chosen.is_null() ? std::nullopt : std::optional<int>(whole<int>(chosen));
    }
    progress.on_show = whole<int>(j.at("on_show"));
    progress.time_used = std::chrono::milliseconds(whole<long long>(j.at("time_used_ms")));
    const auto written = parse_iso_utc(j.at("written_at").get<std::string>());
    if (!written) throw std::runtime_error("a time that is not one");
    progress.written_at = *written;
    // A record without bank_file reads as one with an empty path.
    progress.bank_file = j.value("bank_file", "");
    return progress;
  } catch (const json::exception& e) {
    // The library's own exceptions are turned into the promised std::runtime_error; those thrown
    // above for bad numbers and times already are and pass through unchanged.
    throw std::runtime_error(std::string("the sitting's journal cannot be read: ") + e.what());
  }
}

Attempt abandoned_attempt(const Attempt& skeleton, const SittingProgress& progress) {
  Attempt a = skeleton;
  a.ended_by = "abandoned";
  a.finished_at = progress.written_at;
  a.score = 0;
  for (AnswerRecord& r : a.answers) {
    // The record is brought to unanswered first, so the early exits below leave it wrong and with
    // nothing chosen.
    r.chosen.reset();
    r.is_correct = false;
    const auto given = progress.answers.find(r.shown_position);
    if (given == progress.answers.end() || !given->second) continue;
    // A negative index becomes a huge unsigned one, so the single test below drops it together
    // with those past the end.
    const auto index = static_cast<std::size_t>(*given->second);
    if (index >= r.options_shown.size()) continue;
    r.chosen = r.options_shown[index];
    // The option's text is compared with the key in the record, so the skeleton must have been
    // given its keys before this call.
    r.is_correct = *r.chosen == r.correct;
    if (r.is_correct) ++a.score;
  }
  a.percent = format_percent(a.score, a.questions);
  if (a.pass_mark) {
    // passed is worked out when the mark's text parses; otherwise it stays as the skeleton had it.
    if (const auto mark = parse_pass_mark(*a.pass_mark)) {
      a.passed = passes(a.score, a.questions, *mark);
    }
  }
  return a;
}

std::chrono::milliseconds time_used_on_resume(const Attempt& skeleton,
                                              const SittingProgress& progress, Attempt::Time now) {
  using std::chrono::milliseconds;
  const auto since = [now](Attempt::Time then) {
    return std::max(milliseconds(0), std::chrono::duration_cast<milliseconds>(now - then));
  };
  // Say the start was 10:00 and the last write 10:20 with 20 minutes used. At 10:50 both counts
  // give 50 minutes. With the clock set back to 10:05, the first gives 5 and the second 20 plus 0,
  // so 20 stands. since() stops at zero, so a time in the future takes nothing off.
  return std::max(since(skeleton.started_at), progress.time_used + since(progress.written_at));
}

std::string resume_line(const Attempt& skeleton, const SittingProgress& progress,
                        std::optional<int> time_limit_minutes) {
  const std::time_t began = std::chrono::system_clock::to_time_t(skeleton.started_at);
  std::tm local{};
  localtime_r(&began, &local);
  char when[64];
  // strftime returns 0 when the text does not fit and leaves the buffer unspecified, so it is
  // emptied.
  if (std::strftime(when, sizeof when, "%d %B %Y at %H:%M", &local) == 0) when[0] = '\0';
  std::string day = when;
  // %d pads the day to two digits: "05 March" becomes "5 March".
  if (day.starts_with('0')) day.erase(0, 1);
  std::string line = "An unfinished exam";
  if (!skeleton.candidate.empty()) line += " of " + skeleton.candidate;
  line += ", begun " + day + ", has " + std::to_string(progress.answers.size()) + " of " +
          std::to_string(skeleton.questions) + " questions answered";
  if (time_limit_minutes) {
    const auto limit =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::minutes(*time_limit_minutes));
    const auto used = std::chrono::duration_cast<std::chrono::seconds>(progress.time_used);
    // The remainder stops at zero: 65 minutes used of 60 shows none left, not a negative time. The
    // time used is taken from progress as given, so time away counts here only if the caller has
    // already added it.
    line += "; " + ExamTimer::clock_text(std::max(limit - used, std::chrono::seconds(0))) + " left";
  }
  return line + ".";
}
