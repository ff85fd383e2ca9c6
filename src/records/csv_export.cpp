#include "records/csv_export.h"

namespace {

void field(std::string& out, const std::string& text) {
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
      "attempt_id,candidate,started_at,finished_at,ended_by,score,questions,percent\r\n";
  for (const auto& a : attempts) {
    const std::string fields[] = {a.attempt_id,
                                  a.candidate,
                                  a.started_at,
                                  a.finished_at,
                                  a.ended_by,
                                  std::to_string(a.score),
                                  std::to_string(a.questions),
                                  a.percent};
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
