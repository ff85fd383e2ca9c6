#include "quiz/listing_output.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

bool write_listing(int fd, std::string_view bytes) {
  // Block SIGPIPE for this thread while writing, and swallow one raised by the
  // write, so a broken pipe costs the text and nothing else even when the
  // process has not ignored the signal.
  sigset_t pipe_only;
  sigset_t previous;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_only, &previous);

  bool broken_pipe = false;
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      broken_pipe = errno == EPIPE;
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }

  if (broken_pipe && sigismember(&previous, SIGPIPE) == 0) {
    const timespec no_wait{};
    while (sigtimedwait(&pipe_only, nullptr, &no_wait) == -1 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return bytes.empty();
}

namespace {

// Whether a write may wait on whoever reads the other end.
bool reader_paced(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode));
}

// Whether fd can take a write of up to PIPE_BUF bytes without waiting.
bool can_take_more(int fd) {
  pollfd ready{fd, POLLOUT, 0};
  while (::poll(&ready, 1, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return (ready.revents & (POLLOUT | POLLERR | POLLHUP)) != 0;
}

// The bytes an empty pipe holds, or 0 when it is not empty (or no pipe).
std::size_t empty_pipe_room(int fd) {
  int queued = 0;
  if (::ioctl(fd, FIONREAD, &queued) != 0 || queued != 0) return 0;
  const int size = ::fcntl(fd, F_GETPIPE_SZ);
  return size > 0 ? static_cast<std::size_t>(size) : 0;
}

}  // namespace

ListingOutput::~ListingOutput() {
  wait_for_reader(false);
}

void ListingOutput::write(std::string_view bytes) {
  pending_.append(bytes);
  if (!waiting_for_reader_) write_what_fits();
}

void ListingOutput::write_what_fits() {
  if (!reader_paced(fd_)) {
    write_listing(fd_, pending_);
    pending_.clear();
    return;
  }
  if (!pending_.empty() && pending_.size() <= empty_pipe_room(fd_)) {
    write_listing(fd_, pending_);  // whole, in one write
    pending_.clear();
  }
  while (!pending_.empty() && can_take_more(fd_)) {
    // At most PIPE_BUF bytes: a pipe that polls writable takes them at once.
    const std::size_t chunk = std::min<std::size_t>(pending_.size(), PIPE_BUF);
    if (!write_listing(fd_, std::string_view(pending_).substr(0, chunk))) {
      pending_.clear();  // a closed pipe or descriptor loses the listing, nothing else
      break;
    }
    pending_.erase(0, chunk);
  }
  wait_for_reader(!pending_.empty());
}

void ListingOutput::wait_for_reader(bool wait) {
  if (wait == waiting_for_reader_) return;
  if (wait) {
    Tcl_CreateFileHandler(fd_, TCL_WRITABLE, writable, this);
  } else {
    Tcl_DeleteFileHandler(fd_);
  }
  waiting_for_reader_ = wait;
}

void ListingOutput::writable(ClientData data, int /*mask*/) {
  static_cast<ListingOutput*>(data)->write_what_fits();
}
