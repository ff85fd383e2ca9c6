// Every input kept in the fuzzers' corpus, those that once crashed among
// them, run through its reader and the round trips in this build (and so
// under the sanitizer tree's AddressSanitizer and UBSan too).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "attempt/roster.h"
#include "bank_round_trip.h"
#include "desk/server_journal.h"
#include "exam/config_file.h"

TEST(FuzzCorpus, EveryKeptInputReadsOrIsRefusedAndRoundTrips) {
  const std::pair<const char*, BankFormat> formats[] = {{"gift", BankFormat::gift},
                                                        {"aiken", BankFormat::aiken},
                                                        {"json", BankFormat::json},
                                                        {"moodlexml", BankFormat::moodlexml}};
  for (const auto& [name, format] : formats) {
    int inputs = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(QUIZ_FUZZ_CORPUS) / name)) {
      std::ostringstream bytes;
      bytes << std::ifstream(entry.path(), std::ios::binary).rdbuf();
      EXPECT_TRUE(reads_and_round_trips(bytes.str(), format)) << entry.path();
      ++inputs;
    }
    EXPECT_GT(inputs, 0) << name;
  }
}

TEST(FuzzCorpus, EveryKeptExamFileIsReadOrRefusedWithItsPlace) {
  int inputs = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(QUIZ_FUZZ_CORPUS) / "exam_file")) {
    std::ostringstream bytes;
    bytes << std::ifstream(entry.path(), std::ios::binary).rdbuf();
    const std::string input = bytes.str();
    if (input.empty()) continue;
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
  int inputs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(
           std::filesystem::path(QUIZ_FUZZ_CORPUS) / "server_journal")) {
    std::ostringstream bytes;
    bytes << std::ifstream(entry.path(), std::ios::binary).rdbuf();
    ServerJournal::parse(bytes.str(), "6f1e1a4e-0000-4000-8000-00000000000f");
    ++inputs;
  }
  EXPECT_GT(inputs, 0);
}

TEST(FuzzCorpus, EveryKeptRosterIsReadOrRefused) {
  int inputs = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(QUIZ_FUZZ_CORPUS) / "roster")) {
    std::ostringstream bytes;
    bytes << std::ifstream(entry.path(), std::ios::binary).rdbuf();
    try {
      read_roster(bytes.str());
    } catch (const RosterError&) {
    }
    ++inputs;
  }
  EXPECT_GT(inputs, 0);
}
