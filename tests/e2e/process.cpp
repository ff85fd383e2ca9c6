/*
 * Starts programs with posix_spawn and, for the quiz binary, collects its output through two pipes
 * and its exit status through waitpid. The constructor builds the child's environment and
 * redirections, and wait() alternates running() with drain() until the child has ended. Text
 * gathers in stdout_ and stderr_, so the read calls return everything since the start, not just
 * what is new. status_ stays negative until the child has been reaped, and the other methods go by
 * that.
 */
#include "e2e/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace {

// No configuration file of this machine or its user reaches a test unless
// the test puts one there.
const std::vector<std::string> kNoConfigFiles = {
    "QUIZ_MACHINE_CONFIG=/nonexistent/quiz-tests/machine.conf",
    "XDG_CONFIG_HOME=/nonexistent/quiz-tests/config"};

std::vector<std::string> changed_environment(std::vector<std::string> changes) {
  // The defaults go first because a later change to the same name erases the earlier one, so a
  // test can still set its own paths.
  changes.insert(changes.begin(), kNoConfigFiles.begin(), kNoConfigFiles.end());
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  for (const auto& change : changes) {
    const auto eq = change.find('=');
    const std::string name = change.substr(0, eq);
    // The "=" keeps the match to the whole name: removing DISPLAY leaves a variable such as
    // DISPLAY_X alone.
    std::erase_if(env, [&](const std::string& v) { return v.starts_with(name + "="); });
    if (eq != std::string::npos) env.push_back(change);
  }
  return env;
}

}  // namespace

QuizProcess::QuizProcess(const std::vector<std::string>& env_changes, Stdout stdout_mode,
                         const std::vector<std::string>& args) {
  int out[2];
  int err[2];
  // Close-on-exec keeps the pipe ends themselves out of the child; the copies made by dup2 below
  // lack the flag and survive as its stdout and stderr.
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  switch (stdout_mode) {
    case Stdout::Capture:
    case Stdout::PipeClosedAtOnce:
      posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
      break;
    case Stdout::Closed:
      posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
      break;
  }
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);

  auto env = changed_environment(env_changes);
  std::vector<char*> envp;
  for (auto& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  char binary[] = QUIZ_BINARY;
  std::vector<std::string> words = args;
  std::vector<char*> argv = {binary};
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int rc = posix_spawn(&pid_, binary, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // While this process held a write end open, the read ends would never report end of file.
  close(out[1]);
  close(err[1]);
  if (rc != 0) throw std::runtime_error(std::string("posix_spawn: ") + std::strerror(rc));
  stdout_fd_ = out[0];
  stderr_fd_ = err[0];
  if (stdout_mode == Stdout::PipeClosedAtOnce) {
    close(stdout_fd_);  // the reader is gone before the program writes
    stdout_fd_ = -1;
  }
}

QuizProcess::~QuizProcess() {
  // Once reaped, the process id may belong to another process, so it is signalled only while
  // status_ is unset.
  if (status_ < 0 && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (stdout_fd_ >= 0) close(stdout_fd_);
  if (stderr_fd_ >= 0) close(stderr_fd_);
}

// Takes at most 4096 bytes from each pipe per call. poll skips a negative descriptor, which is how
// a closed stdout is left out.
void QuizProcess::drain(int timeout_ms) {
  pollfd fds[2] = {{stdout_fd_, POLLIN, 0}, {stderr_fd_, POLLIN, 0}};
  if (poll(fds, 2, timeout_ms) <= 0) return;
  char buffer[4096];
  std::string* sinks[2] = {&stdout_, &stderr_};
  for (int i = 0; i < 2; ++i) {
    if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP)) != 0) {
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) sinks[i]->append(buffer, static_cast<std::size_t>(n));
    }
  }
}

bool QuizProcess::running() {
  if (status_ >= 0) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    // For example, SIGKILL (9) gives 137.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }
  return true;
}

int QuizProcess::wait(int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (running()) {
    // Emptying the pipes while waiting matters: a child that filled one would block in its write
    // and never exit.
    drain(10);
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      int status = 0;
      waitpid(pid_, &status, 0);
      status_ = 128 + SIGKILL;
    }
  }
  // Whatever is still in the pipes.
  for (int i = 0; i < 100; ++i) {
    const auto before = stdout_.size() + stderr_.size();
    drain(0);
    if (stdout_.size() + stderr_.size() == before) break;
  }
  return status_;
}

std::string QuizProcess::read_stdout() {
  drain(0);
  return stdout_;
}

std::string QuizProcess::read_stderr() {
  drain(0);
  return stderr_;
}

Outcome run_without_display(const std::vector<std::string>& args,
                            const std::vector<std::string>& env_changes) {
  // Comes before the caller's changes, so a DISPLAY=value among them would win.
  std::vector<std::string> env = {"DISPLAY"};
  env.insert(env.end(), env_changes.begin(), env_changes.end());
  QuizProcess quiz(env, QuizProcess::Stdout::Capture, args);
  const int status = quiz.wait(60000);
  return {status, quiz.read_stdout(), quiz.read_stderr()};
}

pid_t start_quietly(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  // posix_spawnp returns an error number on failure and may leave pid unspecified, hence the reset
  // to -1.
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}
