#pragma once
// The record driver run as a separate process, with the faults the tests
// make for real: a limit on the size of the files it writes, an environment
// of its own.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "records/store.h"
#include "store_fixture.h"

namespace driver_process {

struct DriverRun {
  int status = -1;
  std::string out, err;
};

inline std::string read_all(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(fd);
  return text;
}

// Starts the driver with XDG_STATE_HOME set (where its spool goes) and, if
// given, a limit on the size of any file it writes.
inline pid_t spawn_driver(const std::vector<std::string>& args, const std::string& state_home,
                          long file_size_limit = -1, int* out_fd = nullptr, int* err_fd = nullptr,
                          const std::vector<std::string>& env_changes = {}) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    close(out[0]);
    close(err[0]);
    setenv("XDG_STATE_HOME", state_home.c_str(), 1);
    for (const auto& change : env_changes) {
      const auto eq = change.find('=');
      if (eq == std::string::npos) {
        unsetenv(change.c_str());
      } else {
        setenv(change.substr(0, eq).c_str(), change.substr(eq + 1).c_str(), 1);
      }
    }
    if (file_size_limit >= 0) {
      // A write past the limit fails with EFBIG instead of killing the process.
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{static_cast<rlim_t>(file_size_limit),
                         static_cast<rlim_t>(file_size_limit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> argv;
    std::string binary = RECORD_DRIVER;
    argv.push_back(binary.data());
    std::vector<std::string> copies = args;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  if (out_fd != nullptr) {
    *out_fd = out[0];
  } else {
    close(out[0]);
  }
  if (err_fd != nullptr) {
    *err_fd = err[0];
  } else {
    close(err[0]);
  }
  return pid;
}

inline DriverRun run_driver(const std::vector<std::string>& args, const std::string& state_home,
                            long file_size_limit = -1,
                            const std::vector<std::string>& env_changes = {}) {
  DriverRun run;
  int out = -1, err = -1;
  const pid_t pid = spawn_driver(args, state_home, file_size_limit, &out, &err, env_changes);
  std::thread error_reader([&] { run.err = read_all(err); });
  run.out = read_all(out);
  error_reader.join();
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

// Attempts in the store, and how many of them lack any of their 30 answers.
inline std::pair<int, int> count_whole(const FreshStore& fresh) {
  const auto store = open_store(fresh.target(), StoreAccess::kRead);
  const auto attempts = store->attempts();
  int broken = 0;
  for (const auto& a : attempts) broken += store->answers(a.attempt_id).size() != 30;
  return {static_cast<int>(attempts.size()), broken};
}

}  // namespace driver_process

using namespace driver_process;
