#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// The quiz binary started as a separate process, as a user starts it.
class QuizProcess {
 public:
  enum class Stdout { Capture, Closed, PipeClosedAtOnce };

  // Starts the binary with the given environment changes ("NAME=value" sets,
  // "NAME" alone removes).
  explicit QuizProcess(const std::vector<std::string>& env_changes = {},
                       Stdout stdout_mode = Stdout::Capture,
                       const std::vector<std::string>& args = {});
  ~QuizProcess();
  QuizProcess(const QuizProcess&) = delete;
  QuizProcess& operator=(const QuizProcess&) = delete;

  // Waits for the process to end (killing it after timeout_ms) and returns
  // its exit status, or 128 + signal number if a signal ended it.
  int wait(int timeout_ms = 10000);
  bool running();
  std::string read_stdout();  // after wait(): all it wrote
  std::string read_stderr();
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int stdout_fd_ = -1;
  int stderr_fd_ = -1;
  std::string stdout_;
  std::string stderr_;
  int status_ = -1;
  void drain(int timeout_ms);
};

// Starts a program (looked up on PATH) with its output thrown away; its
// process id, or -1 when it could not start.
pid_t start_quietly(std::vector<std::string> args);

// What a run without a window left behind.
struct Outcome {
  int status;
  std::string out, err;
};

// Runs the binary to its end with no display, so that anything that tried to
// open a window would fail with status 1.
Outcome run_without_display(const std::vector<std::string>& args,
                            const std::vector<std::string>& env_changes = {});
