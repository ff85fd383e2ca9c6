#include "questions/bank_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "questions/bank_formats.h"

namespace {

[[noreturn]] void file_fault(const std::string& what) {
  throw BankError({1, 1}, what);
}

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

std::string read_whole_file(const std::string& path) {
  // Non-blocking, so that a FIFO is refused rather than waited on.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.get() < 0) file_fault(std::string("cannot open the file: ") + std::strerror(errno));
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) {
    file_fault(std::string("cannot read the file: ") + std::strerror(errno));
  }
  if (S_ISDIR(info.st_mode)) file_fault("a folder, not a question bank file");
  if (!S_ISREG(info.st_mode)) file_fault("not a regular file");
  const std::string too_big = "the file is over " + std::to_string(kMaxBankBytes / 1024 / 1024) +
                              " MiB; a bank may be at most that";
  if (static_cast<std::size_t>(info.st_size) > kMaxBankBytes) file_fault(too_big);

  // The file may grow while it is read: never hold more than the limit.
  std::string bytes(static_cast<std::size_t>(info.st_size) + 1, '\0');
  std::size_t used = 0;
  for (;;) {
    if (used == bytes.size()) {
      if (bytes.size() > kMaxBankBytes) file_fault(too_big);
      bytes.resize(std::min(bytes.size() * 2, kMaxBankBytes + 1));
    }
    const ssize_t got = ::read(file.get(), bytes.data() + used, bytes.size() - used);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) file_fault(std::string("cannot read the file: ") + std::strerror(errno));
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
  }
  bytes.resize(used);
  return bytes;
}

}  // namespace

QuestionBank read_bank_text(std::string_view bytes, BankFormat format) {
  const BankSource source(bytes);
  std::vector<ReadQuestion> read;
  switch (format) {
    case BankFormat::gift:
      read = read_gift(source);
      break;
    case BankFormat::aiken:
      read = read_aiken(source);
      break;
    case BankFormat::json:
      read = read_json(source);
      break;
  }
  return check_bank(std::move(read), source);
}

QuestionBank read_bank_file(const std::string& path, BankFormat format) {
  return read_bank_text(read_whole_file(path), format);
}

std::string write_bank(const QuestionBank& bank, BankFormat format) {
  switch (format) {
    case BankFormat::gift:
      return write_gift(bank);
    case BankFormat::aiken:
      return write_aiken(bank);
    case BankFormat::json:
      break;
  }
  return write_json(bank);
}
