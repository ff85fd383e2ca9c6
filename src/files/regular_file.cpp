/*
 * Reads a whole file into memory under a size limit, turning each failure into a FileFault. The
 * file is opened once, checked through its descriptor, then read to its end. The size fstat gives
 * only sets the first buffer; the limit is applied again while reading.
 */
#include "files/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

std::string size_text(std::size_t bytes) {
  constexpr std::size_t kMiB = 1024 * 1024;
  // 1572864 bytes give "1536 KiB", 1048576 give "1 MiB".
  return bytes % kMiB == 0 ? std::to_string(bytes / kMiB) + " MiB"
                           : std::to_string(bytes / 1024) + " KiB";
}

[[noreturn]] void fault(FileFault::Kind kind, const std::string& what) {
  throw FileFault(kind, what);
}

}  // namespace

std::string read_regular_file(const std::string& path, std::size_t max_bytes) {
  using Kind = FileFault::Kind;
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.get() < 0) {
    fault(errno == ENOENT ? Kind::missing : Kind::cannot_open,
          std::string("cannot open the file: ") + std::strerror(errno));
  }
  struct stat info {};
  // Asked of the descriptor, not the path, so the checks hold for the very file that is read, even
  // if the path is replaced meanwhile.
  if (::fstat(file.get(), &info) != 0) {
    fault(Kind::cannot_read, std::string("cannot read the file: ") + std::strerror(errno));
  }
  if (S_ISDIR(info.st_mode)) fault(Kind::folder, "a folder, not a file");
  if (!S_ISREG(info.st_mode)) fault(Kind::not_regular, "not a regular file");
  const std::string too_big = "the file is over " + size_text(max_bytes);
  if (static_cast<std::size_t>(info.st_size) > max_bytes) fault(Kind::too_big, too_big);

  // The extra byte lets a file of unchanged size reach its end without the buffer growing.
  std::string bytes(static_cast<std::size_t>(info.st_size) + 1, '\0');
  std::size_t used = 0;
  for (;;) {
    if (used == bytes.size()) {
      // With a limit of 1024 the buffer stops at 1025 bytes: once that is full, the file is over
      // the limit.
      if (bytes.size() > max_bytes) fault(Kind::too_big, too_big);
      bytes.resize(std::min(bytes.size() * 2, max_bytes + 1));
    }
    const ssize_t got = ::read(file.get(), bytes.data() + used, bytes.size() - used);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      fault(Kind::cannot_read, std::string("cannot read the file: ") + std::strerror(errno));
    }
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
  }
  bytes.resize(used);
  return bytes;
}
