// The report as the built binary writes it from a real store, read as its
// readers will: the JSON by a JSON parser, the page by libxml2 and by a real
// browser (Chromium, headless) that renders it and prints it.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "command_output.h"
#include "e2e/process.h"
#include "questions/bank_identity.h"
#include "records/sha256.h"
#include "records/store.h"
#include "records/store_fixture.h"
#include "report/report_data_set.h"

namespace {

using namespace report_data_set;

// Opened in binary so that the bytes come back just as the program wrote them. A file that cannot
// be opened gives an empty string, which the JSON parser then rejects.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Gathers the keys at one level only. Compared as a set, they ignore order, and a key too many
// fails a test just as a missing one does.
std::set<std::string> keys_of(const nlohmann::json& object) {
  std::set<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.insert(key);
  return keys;
}

// Gives each test its own store and folder. The store holds the kWorked attempts, recorded under
// the hash of the bank written to bank_file, and one attempt under a different hash, so a report
// over the whole store has two banks and one with --bank has a single bank.
class ReportRun : public ::testing::TestWithParam<FreshStore::Kind> {
 protected:
  void SetUp() override {
    // The skip returns from SetUp at once, leaving fresh and folder empty, but TearDown still
    // runs.
    if (!FreshStore::can_make(GetParam())) GTEST_SKIP() << FreshStore::kNoServer;
    fresh.emplace(GetParam());
    // The process id and the kind of store in the name keep runs side by side out of each other's
    // folder. Tests of one kind in one process reuse the path, which TearDown has cleared.
    folder = std::filesystem::path(testing::TempDir()) /
             ("quiz-report-" + std::to_string(getpid()) + "-" + kind_name(GetParam()));
    std::filesystem::create_directories(folder);

    // The bank as a file, and its identity as the exam would record it.
    nlohmann::json questions = nlohmann::json::array();
    std::vector<Question> bank;
    for (const auto& item : kBank) {
      // The first option is the right answer, both here and in the Question built below. The two
      // must agree, or the file given to --bank would not match the recorded hash.
      questions.push_back(
          {{"prompt", item.prompt}, {"options", item.options}, {"answer", item.options[0]}});
      bank.emplace_back(item.prompt, item.options, item.options[0]);
    }
    bank_file = folder / "bank.json";
    std::ofstream(bank_file) << nlohmann::json{{"questions", questions}}.dump(2);
    // The hash is taken over the canonical text of the questions, not the file's bytes, so the
    // indentation of the JSON above has no part in it.
    bank_sha256 = sha256_hex(canonical_bank_text(bank));

    // The schema has to exist before the first save. The handle is local, so it is gone by the
    // time a test starts the program on the same store.
    const auto store = open_store(fresh->target(), StoreAccess::kWrite);
    store->create_schema();
    for (const auto& s : kWorked) store->save(attempt_of(s, bank_sha256, true));
    // 64 characters, the length of a SHA-256 in hex, so it stands as a bank hash of its own beside
    // the real one.
    store->save(attempt_of({{0, 0, 0, 0}}, std::string(64, 'f'), false));  // another bank
  }
  void TearDown() override {
    // With an error code, a folder that cannot be removed does not throw out of TearDown.
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
  }

  // Optional because it can be built only once SetUp knows that this kind of store can be made.
  std::optional<FreshStore> fresh;
  std::filesystem::path folder, bank_file;
  std::string bank_sha256;
};

INSTANTIATE_FOR_BOTH_STORES(ReportRun);

TEST_P(ReportRun, TheJsonHoldsExactlyItsKeysAndTheWorkedFigures) {
  const auto file = folder / "figures.json";
  // No option names the format: a .json output holds JSON, while the tests below that give no
  // --output get the page on standard output.
  const Outcome o = run_without_display({"--report", fresh->target(), "--output", file.string()});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "");
  const auto json = nlohmann::json::parse(read_file(file));
  EXPECT_EQ(keys_of(json), std::set<std::string>{"banks"});
  ASSERT_EQ(json["banks"].size(), 2u);  // every bank in the store

  const std::set<std::string> bank_keys = {"exam",         "exam_id",        "bank_file",
                                           "bank_sha256",  "attempts",       "attempts_set_apart",
                                           "mean_percent", "median_percent", "sd_percent",
                                           "min_percent",  "max_percent",    "kr20",
                                           "sem_percent",  "pass_rate",      "questions"};
  const std::set<std::string> question_keys = {
      "position", "prompt", "attempts", "facility", "discrimination", "no_answer", "options"};
  for (const auto& bank : json["banks"]) {
    EXPECT_EQ(keys_of(bank), bank_keys);
    for (const auto& q : bank["questions"]) {
      EXPECT_EQ(keys_of(q), question_keys);
      for (const auto& option : q["options"]) {
        // The extra parentheses keep the commas in the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(keys_of(option), (std::set<std::string>{"text", "chosen", "correct"}));
      }
    }
  }

  // One bank alone, with --bank: the worked figures, as numbers and nulls.
  const Outcome one = run_without_display(
      {"--report", fresh->target(), "--bank", bank_file.string(), "--output", file.string()});
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(one.err, "");
  const auto only = nlohmann::json::parse(read_file(file));
  ASSERT_EQ(only["banks"].size(), 1u);
  const auto& bank = only["banks"][0];
  EXPECT_EQ(bank["bank_sha256"], bank_sha256);
  // The ten kWorked attempts; the one under the other hash is left out.
  EXPECT_EQ(bank["attempts"], 10);
  EXPECT_DOUBLE_EQ(bank["mean_percent"].get<double>(), 55.0);
  EXPECT_DOUBLE_EQ(bank["median_percent"].get<double>(), 50.0);
  // KR-20 may fall below zero, and is not clamped: -6/19 is about -0.316, which the page shows as
  // -0.32.
  EXPECT_NEAR(bank["kr20"].get<double>(), -6.0 / 19.0, 1e-12);
  // The standard error is SD × sqrt(1 − KR-20). Here 1 + 6/19 = 25/19, so 25.0 goes with an SD of
  // 5 × sqrt(19), about 21.8.
  EXPECT_NEAR(bank["sem_percent"].get<double>(), 25.0, 1e-9);
  EXPECT_DOUBLE_EQ(bank["pass_rate"].get<double>(), 0.8);
  const auto& third = bank["questions"][2];
  EXPECT_EQ(third["prompt"], kBank[2].prompt);
  // 4 right out of 10 attempts, the same 4 who chose "Blue" in the check below.
  EXPECT_DOUBLE_EQ(third["facility"].get<double>(), 0.4);
  EXPECT_EQ(third["options"][0],
            (nlohmann::json{{"text", "Blue"}, {"chosen", 4}, {"correct", true}}));
  // An option nobody chose is still listed, with a count of 0.
  EXPECT_EQ(third["options"][2]["chosen"], 0);
  EXPECT_LT(bank["questions"][3]["discrimination"].get<double>(), 0);

  // The other bank: one attempt, so no spread and no discrimination.
  const auto& other =
      json["banks"][1]["bank_sha256"] == bank_sha256 ? json["banks"][0] : json["banks"][1];
  // The keys are still there, as the check of bank_keys above demands; only the value is null,
  // since a single attempt has no variance to divide by.
  EXPECT_TRUE(other["kr20"].is_null());
  EXPECT_TRUE(other["questions"][0]["discrimination"].is_null());
}

// The page: well-formed, self-contained, and rendered by a real browser to a
// PNG (kept with the screenshots, to be looked at) and printed on A4.
TEST_P(ReportRun, ThePageIsWellFormedAndABrowserRendersAndPrintsIt) {
  if (GetParam() != FreshStore::Kind::kSqlite) GTEST_SKIP() << "the page is the same";
  const Outcome o = run_without_display({"--report", fresh->target()});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string& page = o.out;

  // XML_PARSE_NONET keeps the parser off the network. The document returned belongs to the caller,
  // hence xmlFreeDoc below.
  xmlDocPtr document = xmlReadMemory(page.data(), static_cast<int>(page.size()), "report.html",
                                     "UTF-8", XML_PARSE_NONET);
  EXPECT_NE(document, nullptr) << "not well-formed";
  if (document != nullptr) {
    EXPECT_STREQ(reinterpret_cast<const char*>(xmlDocGetRootElement(document)->name), "html");
    xmlFreeDoc(document);
  }
  // A plain search of the whole text for the usual ways a page pulls in something from outside.
  for (const char* outside : {"<script", "src=", "href=", "@import", "url("}) {
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  }

  const auto html = folder / "report.html";
  std::ofstream(html) << page;
  ASSERT_TRUE(std::filesystem::exists("/usr/bin/chromium")) << "make test installs chromium";
  // The profile lies in the test's folder, so it goes with it and no user's own profile is
  // touched. Chromium refuses to run as root without --no-sandbox. The closing space matters, as
  // each use appends its own arguments.
  const std::string chromium =
      "/usr/bin/chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run "
      "--disable-background-networking --disable-component-update --disable-sync "
      "--user-data-dir=" +
      (folder / "profile").string() + " ";
  const auto png = folder / "report.png";
  const auto pdf = folder / "report.pdf";
  // The browser's own output is thrown away, so the text that comes back is the exit status alone.
  EXPECT_EQ(command_output(chromium + "--window-size=900,1300 --screenshot=" + png.string() +
                           " file://" + html.string() + " >/dev/null 2>&1; echo $?"),
            "0\n");
  EXPECT_EQ(command_output(chromium + "--no-pdf-header-footer --print-to-pdf=" + pdf.string() +
                           " file://" + html.string() + " >/dev/null 2>&1; echo $?"),
            "0\n");
  // The page the browser built holds every question's row.
  const std::string dom =
      command_output(chromium + "--dump-dom file://" + html.string() + " 2>/dev/null");
  for (const auto& item : kBank) EXPECT_NE(dom.find(item.prompt), std::string::npos) << item.prompt;

  EXPECT_GT(std::filesystem::file_size(png), 10000u);
  // The image has exactly the size asked for with --window-size. This format ends without a
  // newline, unlike the echoed statuses above.
  EXPECT_EQ(command_output("identify -format '%w %h' " + png.string()), "900 1300");
  // Copied out because TearDown deletes the folder. Copies from an earlier run may still be there,
  // and without overwrite_existing copy_file would throw on them.
  std::filesystem::create_directories(QUIZ_ARTIFACTS);
  std::filesystem::copy_file(png, std::filesystem::path(QUIZ_ARTIFACTS) / "report.png",
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(pdf, std::filesystem::path(QUIZ_ARTIFACTS) / "report.pdf",
                             std::filesystem::copy_options::overwrite_existing);

  EXPECT_NE(command_output("pdfinfo " + pdf.string()).find("pts (A4)"), std::string::npos);
  const std::string text = command_output("pdftotext -layout " + pdf.string() + " -");
  // The worked figures of the JSON test, as the page rounds them: mean, median, KR-20, standard
  // error and pass rate, then the two remarks on weak questions and options.
  for (const char* figure : {"Item analysis", "55.0%", "50.0%", "-0.32", "25.0%", "80.0%",
                             "negative discrimination", "nobody chose"}) {
    EXPECT_NE(text.find(figure), std::string::npos) << figure << "\n" << text;
  }
}

TEST_P(ReportRun, AReportThatCannotBeWrittenLeavesNoFile) {
  if (GetParam() != FreshStore::Kind::kSqlite) GTEST_SKIP() << "the output is the same";
  const Outcome o = run_without_display(
      {"--report", fresh->target(), "--output", (folder / "missing" / "r.html").string()});
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(o.err.starts_with("quiz: cannot write ")) << o.err;
  // The missing parent folder is not created on the way to the failure.
  EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
  // A file-size limit hit (a full disk): nothing half-written under the
  // name, and nothing left beside it.
  const auto full = folder / "full.html";
  // The limit would normally kill the program with SIGXFSZ. An ignored signal stays ignored across
  // exec, so the write fails with an error instead, and the program has to clean up and exit with
  // 1. The limit holds only in this shell and its children.
  const std::string said =
      command_output("trap '' XFSZ; ulimit -f 1; " + std::string(QUIZ_BINARY) + " --report " +
                     fresh->target() + " --output " + full.string() + " 2>&1; echo \"status $?\"");
  EXPECT_TRUE(said.ends_with("status 1\n")) << said;
  EXPECT_FALSE(std::filesystem::exists(full));
  // Looks for leftovers named after the target with a further suffix.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("full.html.")) << entry.path();
  }
}

// The page shows the key: a new report is its owner's alone, a file
// replaced keeps its mode, and nothing but a regular file or a new name is
// written (a folder is named as one; a device stays a device).
TEST_P(ReportRun, TheReportIsWrittenOnlyAsARegularFileOfItsOwnersMode) {
  if (GetParam() != FreshStore::Kind::kSqlite) GTEST_SKIP() << "the output is the same";
  namespace fs = std::filesystem;
  const auto report = [&](const fs::path& output) {
    return run_without_display({"--report", fresh->target(), "--output", output.string()});
  };
  EXPECT_EQ(report(folder / "new.html").status, 0);
  // The mask leaves the nine read, write and execute bits, here 0600.
  EXPECT_EQ(fs::status(folder / "new.html").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  std::ofstream(folder / "kept.html") << "old";
  // Set to 0640 explicitly, whatever the umask gave. It differs from the 0600 of a new file, so a
  // replacement that lost the old mode would show.
  fs::permissions(folder / "kept.html",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(report(folder / "kept.html").status, 0);
  EXPECT_EQ(fs::status(folder / "kept.html").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // "old" is 3 bytes, so a larger file shows that the content was replaced.
  EXPECT_GT(fs::file_size(folder / "kept.html"), 3u);

  const Outcome to_folder = report(folder);
  EXPECT_EQ(to_folder.status, 1);
  EXPECT_NE(to_folder.err.find("it is a folder"), std::string::npos) << to_folder.err;
  // Opening a pipe for writing waits until there is a reader, and there is none here, so the
  // refusal has to come without such an open. The last check shows that the pipe was not replaced
  // by a file either.
  ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
  const Outcome to_pipe = report(folder / "pipe");
  EXPECT_EQ(to_pipe.status, 1);
  EXPECT_NE(to_pipe.err.find("not a regular file"), std::string::npos) << to_pipe.err;
  EXPECT_TRUE(fs::is_fifo(folder / "pipe"));
}

// Bytes that are not UTF-8, kept before texts were checked, never reach the
// page raw: each is U+FFFD, as in the JSON.
TEST_P(ReportRun, BytesThatAreNotUtf8BecomeTheReplacementCharacter) {
  if (GetParam() != FreshStore::Kind::kSqlite) GTEST_SKIP() << "the page is the same";
  const std::string id = "7a1e1a4e-0000-4000-8000-0000000000aa";
  sqlite3* db = nullptr;
  // Written straight through SQLite, not through the store's save, to get the raw byte into a
  // prompt.
  ASSERT_EQ(sqlite3_open(fresh->target().c_str(), &db), SQLITE_OK);
  // CAST keeps the byte E9 as it is. In UTF-8 it would begin a sequence of three bytes, but a
  // question mark follows, so it is invalid. The attempt goes in first, as the answer refers to
  // its id.
  for (const std::string& sql : {
           "INSERT INTO attempts (attempt_id, candidate, started_at, finished_at, ended_by,"
           " bank_sha256, score, questions, percent) VALUES ('" +
               id + "', 'Old', '2026-12-15T10:00:00Z', '2026-12-15T10:05:00Z', 'confirm', '" +
               std::string(64, 'e') + "', 0, 1, '0.0%')",
           "INSERT INTO answers (attempt_id, position, prompt, chosen, correct_answer,"
           " is_correct) VALUES ('" +
               id + "', 0, 'Caf' || CAST(X'E9' AS TEXT) || '?', 'b', 'a', 0)",
       }) {
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
  }
  sqlite3_close(db);
  const Outcome o = run_without_display({"--report", fresh->target()});
  EXPECT_EQ(o.status, 0) << o.err;
  // EF BF BD is U+FFFD in UTF-8. The question mark after it shows that only the bad byte was
  // replaced, not its neighbour.
  EXPECT_NE(o.out.find("Caf\xEF\xBF\xBD?"), std::string::npos);
  EXPECT_EQ(o.out.find("Caf\xE9"), std::string::npos);
}

}  // namespace
