#include "report/report_data.h"

#include <charconv>

#include "records/store.h"

namespace {

// The same statements run in SQLite and PostgreSQL: a boolean column is read
// through CASE (an integer in one, a boolean in the other), and $1 is the
// bank's parameter in both. Attempts are grouped by exam (none, for those
// without an exam file) and bank.
constexpr const char* kFinished = " WHERE t.ended_by <> 'abandoned'";
constexpr const char* kOneBank = " AND t.bank_sha256 = $1";
// Attempts whose score lies outside 0 to their questions (written into a
// store by hand) are counted apart, and their answers left out.
constexpr const char* kPlausible = " AND t.questions > 0 AND t.score BETWEEN 0 AND t.questions";

#define QUIZ_EXAM "coalesce(t.exam_id, '')"
constexpr const char* kScores =
    "SELECT " QUIZ_EXAM
    ", t.bank_sha256, t.questions, t.score, count(*), count(t.passed),"
    " sum(CASE WHEN t.passed THEN 1 ELSE 0 END), max(t.exam), max(t.bank_file) FROM attempts t";
constexpr const char* kScoresGroups =
    " GROUP BY " QUIZ_EXAM
    ", t.bank_sha256, t.questions, t.score"
    " ORDER BY " QUIZ_EXAM ", t.bank_sha256, t.questions, t.score";

// The question's right (1) or wrong (0), and the score on the rest of the exam.
#define QUIZ_RIGHT "(CASE WHEN r.is_correct THEN 1 ELSE 0 END)"
#define QUIZ_REST "(t.score - " QUIZ_RIGHT ")"
constexpr const char* kQuestions =
    "SELECT " QUIZ_EXAM ", t.bank_sha256, r.position, count(*), sum(" QUIZ_RIGHT
    "), count(r.chosen),"
    " sum(" QUIZ_REST "), sum(" QUIZ_REST " * " QUIZ_REST "), sum(" QUIZ_RIGHT " * " QUIZ_REST
    "),"
    " min(r.prompt), min(r.correct_answer), min(r.options_shown)"
    " FROM attempts t JOIN answers r ON r.attempt_id = t.attempt_id";
#undef QUIZ_REST
#undef QUIZ_RIGHT
constexpr const char* kQuestionsGroups = " GROUP BY " QUIZ_EXAM
                                         ", t.bank_sha256, r.position"
                                         " ORDER BY " QUIZ_EXAM ", t.bank_sha256, r.position";

constexpr const char* kChoices = "SELECT " QUIZ_EXAM
                                 ", t.bank_sha256, r.position, r.chosen, count(*)"
                                 " FROM attempts t JOIN answers r ON r.attempt_id = t.attempt_id";
constexpr const char* kChoicesGroups =
    " AND r.chosen IS NOT NULL GROUP BY " QUIZ_EXAM
    ", t.bank_sha256, r.position, r.chosen"
    " ORDER BY " QUIZ_EXAM ", t.bank_sha256, r.position, r.chosen";
#undef QUIZ_EXAM

long long number(const std::optional<std::string>& text) {
  long long value = 0;
  if (text) std::from_chars(text->data(), text->data() + text->size(), value);
  return value;
}

}  // namespace

ReportData read_report_data(AttemptStore& store, const std::optional<std::string>& bank_sha256) {
  const std::string every = std::string(kFinished) + (bank_sha256 ? kOneBank : "");
  const std::string where = every + kPlausible;
  std::vector<std::optional<std::string>> parameters;
  if (bank_sha256) parameters.emplace_back(*bank_sha256);

  ReportData data;
  store.each_aggregate(std::string(kScores) + every + kScoresGroups, parameters,
                       [&](const AttemptStore::TextRow& row) {
                         data.scores.push_back({row[0].value_or(""), row[1].value_or(""),
                                                number(row[2]), number(row[3]), number(row[4]),
                                                number(row[5]), number(row[6]), row[7], row[8]});
                       });
  store.each_aggregate(std::string(kQuestions) + where + kQuestionsGroups, parameters,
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
                         q.options_shown = row[11];
                         data.questions.push_back(std::move(q));
                       });
  store.each_aggregate(std::string(kChoices) + where + kChoicesGroups, parameters,
                       [&](const AttemptStore::TextRow& row) {
                         data.choices.push_back({row[0].value_or(""), row[1].value_or(""),
                                                 static_cast<int>(number(row[2])),
                                                 row[3].value_or(""), number(row[4])});
                       });
  return data;
}
