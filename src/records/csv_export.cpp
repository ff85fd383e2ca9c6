/*
 * Turns attempts, answers and listing rows into CSV text and hands it to a sink in chunks. Each
 * writer sends its header first, then has the source call back once per row; a row is escaped cell
 * by cell into a buffer, which goes to the sink whenever it is large enough. What remains at the
 * end is sent only by an explicit flush, so a writer must finish with one. Column order is kept by
 * hand: header and row must be changed together.
 */
#include "records/csv_export.h"

#include "text/control_characters.h"

namespace {

// A spreadsheet takes a cell beginning with one of these for a formula, and
// would run a candidate named =HYPERLINK(...); a leading apostrophe makes it
// text. The store keeps the exact text.
bool looks_like_formula(std::string_view text) {
  // The emptiness test comes first because front() on empty text is undefined. A negative number
  // matches too: -5 is written as '-5.
  return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

// Appends one cell to out. For example, say "hi" becomes "say ""hi""", and =SUM(1,2) becomes
// "'=SUM(1,2)".
void field(std::string& out, std::string_view text) {
  const bool formula = looks_like_formula(text);
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    if (formula) out += '\'';
    out += text;
    return;
  }
  out += '"';
  // The apostrophe goes inside the quotes, so that a CSV reader sees it as the cell's first
  // character.
  if (formula) out += '\'';
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// Rows gathered into chunks of about 64 KiB for the sink.
class CsvOut {
 public:
  // Only a reference to the sink is kept, so the sink must outlive this object.
  explicit CsvOut(const CsvSink& sink) : sink_(sink) {}
  void row(std::initializer_list<std::string_view> fields) { row_of(fields); }
  void row(const std::vector<std::string>& fields) { row_of(fields); }
  // There is no destructor to do this: rows still buffered are lost unless it is called. An empty
  // buffer sends no chunk.
  void flush() {
    if (!buffer_.empty()) sink_(buffer_);
    buffer_.clear();
  }

 private:
  template <class Fields>
  void row_of(const Fields& fields) {
    bool first = true;
    for (const auto& f : fields) {
      if (!first) buffer_ += ',';
      first = false;
      field(buffer_, f);
    }
    buffer_ += "\r\n";
    // Tested after a whole row, so a chunk ends at a row's end and may pass the limit: 65,500
    // bytes plus a row of 100 go out as 65,600.
    if (buffer_.size() >= kChunk) flush();
  }

  static constexpr std::size_t kChunk = 64 * 1024;
  const CsvSink& sink_;
  std::string buffer_;
};

void attempt_row(CsvOut& out, const AttemptSummary& a) {
  out.row({a.attempt_id, a.candidate, a.started_at, a.finished_at, a.ended_by,
           std::to_string(a.score), std::to_string(a.questions), a.percent, a.bank_sha256,
           a.pass_mark, a.passed, a.exam, a.exam_id, a.over_attempts});
}

constexpr std::string_view kAttemptsHeader =
    "attempt_id,candidate,started_at,finished_at,ended_by,score,questions,percent,"
    "bank_sha256,pass_mark,passed,exam,exam_id,over_attempts\r\n";

}  // namespace

void write_attempts_csv(AttemptStore& store, const CsvSink& sink) {
  // Sent ahead of the buffer, so an empty store still gives a header.
  sink(kAttemptsHeader);
  CsvOut out(sink);
  store.each_attempt([&out](const AttemptSummary& a) { attempt_row(out, a); });
  out.flush();
}

void write_answers_csv(AttemptStore& store, const CsvSink& sink) {
  sink(
      "attempt_id,candidate,bank_sha256,position,shown_position,prompt,chosen,correct,"
      "is_correct,exam,exam_id\r\n");
  CsvOut out(sink);
  store.each_answer([&out](const AnswerRow& r) {
    // The views may point at temporaries such as to_string's; these live until the call ends, and
    // row() has copied them by then.
    out.row({r.attempt_id, r.candidate, r.bank_sha256, std::to_string(r.position),
             std::to_string(r.shown_position), r.prompt, r.chosen.value_or(""), r.correct,
             r.is_correct ? "true" : "false", r.exam, r.exam_id});
  });
  out.flush();
}

void write_published_csv(const std::function<void(const EachRow&)>& each_published,
                         const CsvSink& sink) {
  sink("title,exam_id,questions,published_at\r\n");
  CsvOut out(sink);
  each_published([&out](const AttemptStore::TextRow& row) {
    out.row({row.at(0).value_or(""), row.at(1).value_or(""), row.at(2).value_or(""),
             row.at(3).value_or("")});
  });
  out.flush();
}

void write_room_csv(const std::function<void(const EachRow&)>& each_sitting, const CsvSink& sink) {
  sink(
      "attempt_id,candidate,desk,exam,started_at,answered,questions,seconds_left,last_heard,"
      "state\r\n");
  CsvOut out(sink);
  each_sitting([&out](const AttemptStore::TextRow& row) {
    const auto cell = [&row](std::size_t i) { return row.at(i).value_or(""); };
    out.row(
        {cell(0), cell(1), cell(2), cell(3), cell(4), cell(5), cell(6), cell(7), cell(8), cell(9)});
  });
  out.flush();
}

void write_listing_csv(std::string_view header, const std::function<void(const EachRow&)>& each,
                       const CsvSink& sink) {
  // The header bypasses field(): its commas stay separators, and nothing in it is quoted.
  sink(std::string(header) + "\r\n");
  CsvOut out(sink);
  each([&out](const AttemptStore::TextRow& row) {
    // Owns the escaped texts while row() reads them; field() then applies the CSV rules on top.
    std::vector<std::string> cells;
    for (const auto& cell : row) cells.push_back(escape_listing_cell(cell.value_or("")));
    out.row(cells);
  });
  out.flush();
}

std::string attempts_csv(const std::vector<AttemptSummary>& attempts) {
  std::string text(kAttemptsHeader);
  const CsvSink sink = [&text](std::string_view chunk) { text += chunk; };
  CsvOut out(sink);
  for (const auto& a : attempts) attempt_row(out, a);
  // Without this the text would lack the last rows, or all of them when they stay under one chunk.
  out.flush();
  return text;
}
