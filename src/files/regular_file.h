#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

// Why a file could not be read whole; what() is one line.
class FileFault : public std::runtime_error {
 public:
  enum class Kind { missing, cannot_open, folder, not_regular, too_big, cannot_read };
  FileFault(Kind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

// The whole of a regular file of at most max_bytes (a whole number of KiB).
// It is opened without blocking, so a FIFO is refused rather than waited on,
// and never read past the limit, even if it grows meanwhile.
std::string read_regular_file(const std::string& path, std::size_t max_bytes);
