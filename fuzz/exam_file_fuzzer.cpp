// An exam file (or, by the first byte, a configuration file) given any
// bytes: read as the program reads one, it is used or refused with a
// ConfigError, never anything else.
#include <cstdint>

#include "exam/config_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const FileKind kind = data[0] % 2 == 0 ? FileKind::kExam : FileKind::kConfig;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  try {
    parse_file_bytes(bytes, "/nonexistent/fuzz.exam", kind);
  } catch (const ConfigError&) {
  }
  return 0;
}
