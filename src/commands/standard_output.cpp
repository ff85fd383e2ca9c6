/*
 * Sends a command's output through stdout and returns 0 only when writing, flushing and closing
 * all succeeded. Because the stream is closed at the end, a run can write its output this way only
 * once.
 */
#include "commands/standard_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "text/error_line.h"

namespace {

// Whether the program was started with standard output closed.
bool stdout_closed = false;

}  // namespace

void fill_closed_standard_streams() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // Remembered because writes to /dev/null would succeed and the output would vanish unnoticed;
    // write_out_stream refuses instead.
    if (fd == STDOUT_FILENO) stdout_closed = true;
    // Lowest number first: this open takes fd itself.
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    static_cast<void>(opened);
  }
}

int write_out_stream(const std::function<bool(const WritePiece& write)>& task) {
  if (stdout_closed) {
    print_error("cannot write standard output: it is closed");
    return 1;
  }
  int write_errno = 0;
  const bool written = task([&](std::string_view piece) {
    errno = 0;
    if (std::fwrite(piece.data(), 1, piece.size(), stdout) == piece.size()) return true;
    write_errno = errno;
    return false;
  });
  errno = 0;
  const bool flushed = written && std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
  if (written && !flushed) write_errno = errno;
  errno = 0;
  const bool closed = std::fclose(stdout) == 0;
  if (flushed && closed) return 0;
  // A failed write or flush has its errno saved before fclose can overwrite it; otherwise the
  // error is the close's own. Zero means no cause was given.
  const int cause = !flushed ? write_errno : errno;
  print_error(std::string("cannot write standard output: ") +
              (cause != 0 ? std::strerror(cause) : "write failed"));
  return 1;
}

int write_out(const std::string& text) {
  return write_out_stream([&text](const WritePiece& write) { return write(text); });
}
