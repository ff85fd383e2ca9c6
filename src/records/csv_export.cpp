#include "records/csv_export.h"

#include <string_view>

namespace {

// A spreadsheet takes a cell beginning with one of these for a formula, and
// would run a candidate named =HYPERLINK(...); a leading apostrophe makes it
// text. The store keeps the exact text.
bool looks_like_formula(const std::string& text) {
  return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

void field(std::string& out, std::string text) {
  if (looks_like_formula(text)) text.insert(0, 1, '\'');
  const bool quote = text.find_first_of(",\"\r\n") != std::string::npos;
  if (!quote) {
    out += text;
    return;
  }
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

std::string attempts_csv(const std::vector<AttemptSummary>& attempts) {
  std::string out =
      "attempt_id,candidate,started_at,finished_at,ended_by,score,questions,percent,"
      "bank_sha256,pass_mark,passed\r\n";
  for (const auto& a : attempts) {
    const std::string fields[] = {a.attempt_id,
                                  a.candidate,
                                  a.started_at,
                                  a.finished_at,
                                  a.ended_by,
                                  std::to_string(a.score),
                                  std::to_string(a.questions),
                                  a.percent,
                                  a.bank_sha256,
                                  a.pass_mark,
                                  a.passed};
    bool first = true;
    for (const auto& f : fields) {
      if (!first) out += ',';
      first = false;
      field(out, f);
    }
    out += "\r\n";
  }
  return out;
}
