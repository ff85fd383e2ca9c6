#include "records/sitting_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "records/sha256.h"

namespace sitting_lock {

namespace {

std::mutex held_mutex;
std::map<std::string, int>& held() {
  static std::map<std::string, int> files;  // path -> the open file holding its lock
  return files;
}

std::string lock_path(const std::string& folder, const std::string& attempt_id) {
  return folder + "/sitting-" + sha256_hex(attempt_id).substr(0, 32) + ".lock";
}

}  // namespace

bool claim(const std::string& folder, const std::string& attempt_id) {
  const std::string path = lock_path(folder, attempt_id);
  const std::lock_guard guard(held_mutex);
  if (held().contains(path)) return true;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  // No lock can be had at all (a folder that cannot be written): nothing
  // tells a live sitting from a left one, and it is offered as before.
  if (fd < 0) return true;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  held().emplace(path, fd);
  return true;
}

void release(const std::string& folder, const std::string& attempt_id) {
  const std::string path = lock_path(folder, attempt_id);
  const std::lock_guard guard(held_mutex);
  const auto found = held().find(path);
  if (found == held().end()) return;
  ::unlink(path.c_str());
  ::close(found->second);
  held().erase(found);
}

}  // namespace sitting_lock
