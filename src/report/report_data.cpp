/*
 * Runs three aggregate queries with the same single parameter and gathers their rows in one
 * ReportData. Each callback turns a row of optional texts into a struct by column position, so a
 * query's column order and its reader must change together.
 */
#include "report/report_data.h"

#include <charconv>

#include "records/store.h"
#include "report_sql.h"

namespace {

// A null or unreadable text gives 0, as does one too large for 64 bits, since from_chars leaves
// value untouched on failure. Reading stops at the first character that is no digit: "12.5" gives
// 12.
long long number(const std::optional<std::string>& text) {
  long long value = 0;
  if (text) std::from_chars(text->data(), text->data() + text->size(), value);
  return value;
}

}  // namespace

ReportData read_report_data(AttemptStore& store, const std::optional<std::string>& bank_sha256) {
  // One bank, or none: every bank.
  const std::vector<std::optional<std::string>> parameters = {bank_sha256};

  ReportData data;
  store.each_aggregate(std::string(sql::report_scores), parameters,
                       [&](const AttemptStore::TextRow& row) {
                         // The braces fill ScoreCount in its order of declaration; moving a field
                         // there would silently shift the numbers. The last two columns stay
                         // optional, so a missing name remains distinct from an empty one.
                         data.scores.push_back({row[0].value_or(""), row[1].value_or(""),
                                                number(row[2]), number(row[3]), number(row[4]),
                                                number(row[5]), number(row[6]), row[7], row[8]});
                       });
  store.each_aggregate(std::string(sql::report_questions), parameters,
                       [&](const AttemptStore::TextRow& row) {
                         QuestionSums q;
                         q.exam_id = row[0].value_or("");
                         q.bank_sha256 = row[1].value_or("");
                         q.position = static_cast<int>(number(row[2]));
                         q.attempts = number(row[3]);
                         q.right = number(row[4]);
                         q.answered = number(row[5]);
                         q.rest = number(row[6]);
                         q.rest_squares = number(row[7]);
                         q.right_rest = number(row[8]);
                         q.prompt = row[9].value_or("");
                         q.correct = row[10].value_or("");
                         // Kept optional: a null means no option list to parse later, where an
                         // empty text would be parsed.
                         q.options_shown = row[11];
                         data.questions.push_back(std::move(q));
                       });
  store.each_aggregate(std::string(sql::report_choices), parameters,
                       [&](const AttemptStore::TextRow& row) {
                         data.choices.push_back({row[0].value_or(""), row[1].value_or(""),
                                                 static_cast<int>(number(row[2])),
                                                 row[3].value_or(""), number(row[4])});
                       });
  return data;
}
