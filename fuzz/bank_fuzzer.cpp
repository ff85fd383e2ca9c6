// One reader, chosen at build time by QUIZ_FUZZ_FORMAT, given any bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "bank_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (!reads_and_round_trips(bytes, BankFormat::QUIZ_FUZZ_FORMAT)) {
    std::fputs("the bank read from this input does not come back the same when written\n", stderr);
    std::abort();
  }
  return 0;
}
