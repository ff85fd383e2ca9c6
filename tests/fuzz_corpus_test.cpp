// Every input kept in the fuzzers' corpus, those that once crashed among
// them, run through its reader and the round trips in this build (and so
// under the sanitizer tree's AddressSanitizer and UBSan too).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "attempt/roster.h"
#include "bank_round_trip.h"
#include "desk/server_journal.h"
#include "exam/config_file.h"

namespace {

// Each input kept for a fuzzer, by its file's path.
std::vector<std::pair<std::filesystem::path, std::string>> kept_inputs(const char* fuzzer) {
  // The paths come in whatever order the folder is walked, which the standard leaves open, so a
  // test may rely on no position here. A folder that is absent makes directory_iterator throw,
  // which fails the test instead of passing it with no inputs.
  std::vector<std::pair<std::filesystem::path, std::string>> inputs;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(QUIZ_FUZZ_CORPUS) / fuzzer)) {
    std::ostringstream bytes;
    // Binary mode keeps the bytes as stored. An empty file sets the stream's failbit, but str()
    // still gives "", so it is kept as an empty input.
    bytes << std::ifstream(entry.path(), std::ios::binary).rdbuf();
    inputs.emplace_back(entry.path(), bytes.str());
  }
  return inputs;
}

}  // namespace

TEST(FuzzCorpus, EveryKeptInputReadsOrIsRefusedAndRoundTrips) {
  const std::pair<const char*, BankFormat> formats[] = {{"gift", BankFormat::gift},
                                                        {"aiken", BankFormat::aiken},
                                                        {"json", BankFormat::json},
                                                        {"moodlexml", BankFormat::moodlexml}};
  for (const auto& [name, format] : formats) {
    const auto inputs = kept_inputs(name);
    for (const auto& [path, bytes] : inputs) {
      EXPECT_TRUE(reads_and_round_trips(bytes, format)) << path;
    }
    EXPECT_GT(inputs.size(), 0u) << name;
  }
}

TEST(FuzzCorpus, EveryKeptExamFileIsReadOrRefusedWithItsPlace) {
  int inputs = 0;
  for (const auto& [path, input] : kept_inputs("exam_file")) {
    if (input.empty()) continue;
    // The first byte picks the kind and the rest is the file: '0' (48) is read as an exam file,
    // '1' (49) as a configuration. A negative char leaves 0 or -1, so odd ones still go to
    // kConfig.
    const FileKind kind = input[0] % 2 == 0 ? FileKind::kExam : FileKind::kConfig;
    try {
      parse_file_bytes(std::string_view(input).substr(1), "/nonexistent/fuzz.exam", kind);
    } catch (const ConfigError&) {
    }
    ++inputs;
  }
  EXPECT_GT(inputs, 0);
}

TEST(FuzzCorpus, EveryKeptServerJournalIsTakenOrRefused) {
  const auto inputs = kept_inputs("server_journal");
  for (const auto& [path, bytes] : inputs) {
    // Refusal must come without an exception here: nothing is caught, so one that escapes fails
    // the test.
    ServerJournal::parse(bytes, "6f1e1a4e-0000-4000-8000-00000000000f");
  }
  EXPECT_GT(inputs.size(), 0u);
}

TEST(FuzzCorpus, EveryKeptRosterIsReadOrRefused) {
  const auto inputs = kept_inputs("roster");
  for (const auto& [path, bytes] : inputs) {
    try {
      // A RosterError counts as a refusal; an exception of another type fails the test.
      read_roster(bytes);
    } catch (const RosterError&) {
    }
  }
  EXPECT_GT(inputs.size(), 0u);
}
