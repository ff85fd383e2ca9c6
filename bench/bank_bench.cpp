// Reading a 1,000-question bank in each format, in megabytes per second,
// beside the floor: reading the same file's bytes and nothing more (and,
// for JSON and Moodle XML, the library parsing them bare). And one HTML text
// made plain, beside libxml2's bare parse of it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "markup/markup.h"
#include "questions/bank_file.h"

namespace {

// A thousand questions shaped like the built-in ones, each different.
QuestionBank thousand_questions() {
  const QuestionBank built_in = make_question_bank();
  QuestionBank bank;
  for (int i = 0; i < 1000; ++i) {
    // The index wraps round the built-in bank: with 30 questions, i = 30 takes question 0 again,
    // and the suffix below makes its prompt end in " (31)", so repeats still differ.
    Question q = built_in[static_cast<std::size_t>(i) % built_in.size()];
    q.prompt += " (" + std::to_string(i + 1) + ")";
    bank.push_back(q);
  }
  return bank;
}

// A Moodle XML export as the platform writes it: every text in HTML.
std::string moodle_export(const QuestionBank& bank) {
  // CDATA lets the tags stand unescaped, so an XML parser hands the whole paragraph over as plain
  // characters. A text must not hold "]]>", which would end the section early.
  const auto html = [](const std::string& text) {
    return "<text><![CDATA[<p dir=\"ltr\" style=\"text-align: left;\">" + text +
           "<br></p>]]></text>";
  };
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n";
  for (const Question& q : bank) {
    out += "<question type=\"multichoice\"><name><text>Q</text></name>\n";
    out += "<questiontext format=\"html\">" + html(q.prompt) + "</questiontext>\n";
    out += "<generalfeedback format=\"html\"><text></text></generalfeedback>\n";
    out += "<single>true</single><shuffleanswers>true</shuffleanswers>\n";
    for (const auto& option : q.options) {
      out += "<answer fraction=\"";
      // The right option is found by its text, so an option equal to the answer carries the full
      // fraction and the others 0.
      out += option == q.answer ? "100" : "0";
      out += "\" format=\"html\">" + html(option) +
             "<feedback format=\"html\"><text></text></feedback></answer>\n";
    }
    out += "</question>\n";
  }
  return out + "</quiz>\n";
}

// Keeps one bank on disk for as long as a benchmark function runs: written on construction,
// removed on destruction. Declared ahead of the timing loop, it keeps the writing out of the
// measurement.
struct BankFile {
  explicit BankFile(BankFormat format) {
    // Built on the first construction only, then shared by the files of every format.
    static const QuestionBank bank = thousand_questions();
    const char* extension = format == BankFormat::gift        ? ".gift"
                            : format == BankFormat::aiken     ? ".txt"
                            : format == BankFormat::moodlexml ? ".xml"
                                                              : ".json";
    // The process id keeps two runs at once apart, and the extension keeps the formats apart.
    path = std::filesystem::temp_directory_path() /
           ("quiz-bank-bench-" + std::to_string(getpid()) + extension);
    const std::string text =
        format == BankFormat::moodlexml ? moodle_export(bank) : write_bank(bank, format);
    // The stream is a temporary, closed at the end of this statement, so the bytes are flushed
    // before a benchmark opens the file. Binary mode keeps the size on disk equal to text.size().
    std::ofstream(path, std::ios::binary) << text;
    bytes = static_cast<std::int64_t>(text.size());
  }
  ~BankFile() { std::filesystem::remove(path); }
  std::string path;
  std::int64_t bytes;
};

void BM_ReadBank(benchmark::State& state, BankFormat format) {
  const BankFile file(format);
  for (auto _ : state) {
    benchmark::DoNotOptimize(read_bank_file(file.path, format));
  }
  // The rate comes from the total over all passes: 50 passes over a 200,000-byte file count as
  // 10,000,000 bytes, divided by the measured time.
  state.SetBytesProcessed(state.iterations() * file.bytes);
}

void BM_ReadBytesFloor(benchmark::State& state, BankFormat format) {
  const BankFile file(format);
  std::string bytes;
  for (auto _ : state) {
    const int fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
    // Only the first pass allocates; later ones find the buffer at its full size, so the floor
    // pays for opening, reading and closing.
    bytes.resize(static_cast<std::size_t>(file.bytes));
    benchmark::DoNotOptimize(::read(fd, bytes.data(), bytes.size()));
    ::close(fd);
    // Makes the compiler treat the buffer as read by someone, so writes to it can't be dropped as
    // unused.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * file.bytes);
}

// For JSON, also the library's own parse into its document, no checks.
void BM_JsonLibraryParseFloor(benchmark::State& state) {
  const BankFile file(BankFormat::json);
  for (auto _ : state) {
    std::ifstream in(file.path, std::ios::binary);
    benchmark::DoNotOptimize(nlohmann::json::parse(in));
  }
  state.SetBytesProcessed(state.iterations() * file.bytes);
}

// For Moodle XML, libxml2 parsing the same bytes into its tree, no more.
void BM_XmlLibraryParseFloor(benchmark::State& state) {
  const BankFile file(BankFormat::moodlexml);
  for (auto _ : state) {
    std::ifstream in(file.path, std::ios::binary);
    // The empty braces make a default iterator, which marks the end of the stream. The copy into
    // memory is timed too, as the file has to be read before it can be parsed.
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    // The HTML inside the CDATA sections stays character data here; nothing parses it a second
    // time. XML_PARSE_NONET forbids fetching anything over the network.
    xmlDoc* doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, "UTF-8",
                                XML_PARSE_NONET);
    benchmark::DoNotOptimize(doc);
    // Freed inside the loop, so the cost of taking the tree down counts, and memory doesn't grow
    // with the passes.
    xmlFreeDoc(doc);
  }
  state.SetBytesProcessed(state.iterations() * file.bytes);
}

// Holds tags, attributes, a numeric character reference and a named entity, so both cases below
// have more to do than copy letters.
const std::string kHtmlText =
    "<p dir=\"ltr\" style=\"text-align: left;\">Which of these is <b>not</b> one of the "
    "company&#39;s&nbsp;services?<br></p>";

void BM_HtmlToText(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(markup::html_to_text(kHtmlText, false));
}

void BM_HtmlLibraryParseFloor(benchmark::State& state) {
  for (auto _ : state) {
    xmlDoc* doc = htmlReadMemory(kHtmlText.data(), static_cast<int>(kHtmlText.size()), nullptr,
                                 "UTF-8", HTML_PARSE_NONET | HTML_PARSE_NOERROR);
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
  }
}

// The second argument becomes the suffix of the reported name, as in BM_ReadBank/gift. Each reader
// is registered just before its floor, so the two stand together in the report.
BENCHMARK_CAPTURE(BM_ReadBank, gift, BankFormat::gift);
BENCHMARK_CAPTURE(BM_ReadBytesFloor, gift, BankFormat::gift);
BENCHMARK_CAPTURE(BM_ReadBank, aiken, BankFormat::aiken);
BENCHMARK_CAPTURE(BM_ReadBytesFloor, aiken, BankFormat::aiken);
BENCHMARK_CAPTURE(BM_ReadBank, json, BankFormat::json);
BENCHMARK_CAPTURE(BM_ReadBytesFloor, json, BankFormat::json);
BENCHMARK(BM_JsonLibraryParseFloor);
BENCHMARK_CAPTURE(BM_ReadBank, moodlexml, BankFormat::moodlexml);
BENCHMARK_CAPTURE(BM_ReadBytesFloor, moodlexml, BankFormat::moodlexml);
BENCHMARK(BM_XmlLibraryParseFloor);
BENCHMARK(BM_HtmlToText);
BENCHMARK(BM_HtmlLibraryParseFloor);

}  // namespace

BENCHMARK_MAIN();
