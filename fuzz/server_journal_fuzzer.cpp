// A published exam's sitting journal given any bytes (it lies in the
// candidate's account, where they can write it): read as the program reads
// one, it is taken or refused, never anything else.
#include <cstdint>

#include "desk/server_journal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ServerJournal::parse(bytes, "6f1e1a4e-0000-4000-8000-00000000000f");
  return 0;
}
