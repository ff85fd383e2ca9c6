// Reading a 1,000-question bank in each format, in megabytes per second,
// beside the floor: reading the same file's bytes and nothing more (and,
// for JSON, the library parsing them bare).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "questions/bank_file.h"

namespace {

// A thousand questions shaped like the built-in ones, each different.
QuestionBank thousand_questions() {
  const QuestionBank built_in = make_question_bank();
  QuestionBank bank;
  for (int i = 0; i < 1000; ++i) {
    Question q = built_in[static_cast<std::size_t>(i) % built_in.size()];
    q.prompt += " (" + std::to_string(i + 1) + ")";
    bank.push_back(q);
  }
  return bank;
}

struct BankFile {
  explicit BankFile(BankFormat format) {
    static const QuestionBank bank = thousand_questions();
    const char* extension = format == BankFormat::gift    ? ".gift"
                            : format == BankFormat::aiken ? ".txt"
                                                          : ".json";
    path = std::filesystem::temp_directory_path() /
           ("quiz-bank-bench-" + std::to_string(getpid()) + extension);
    const std::string text = write_bank(bank, format);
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
  state.SetBytesProcessed(state.iterations() * file.bytes);
}

void BM_ReadBytesFloor(benchmark::State& state, BankFormat format) {
  const BankFile file(format);
  std::string bytes;
  for (auto _ : state) {
    const int fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
    bytes.resize(static_cast<std::size_t>(file.bytes));
    benchmark::DoNotOptimize(::read(fd, bytes.data(), bytes.size()));
    ::close(fd);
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

BENCHMARK_CAPTURE(BM_ReadBank, gift, BankFormat::gift);
BENCHMARK_CAPTURE(BM_ReadBytesFloor, gift, BankFormat::gift);
BENCHMARK_CAPTURE(BM_ReadBank, aiken, BankFormat::aiken);
BENCHMARK_CAPTURE(BM_ReadBytesFloor, aiken, BankFormat::aiken);
BENCHMARK_CAPTURE(BM_ReadBank, json, BankFormat::json);
BENCHMARK_CAPTURE(BM_ReadBytesFloor, json, BankFormat::json);
BENCHMARK(BM_JsonLibraryParseFloor);

}  // namespace

BENCHMARK_MAIN();
