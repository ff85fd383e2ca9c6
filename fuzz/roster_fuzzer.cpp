// A roster file given any bytes: read as --tickets reads one, it gives
// candidates or is refused with a RosterError, never anything else.
#include <cstdint>

#include "attempt/roster.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    read_roster(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const RosterError&) {
  }
  return 0;
}
