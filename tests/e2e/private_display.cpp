/*
 * Starts an Xvfb server on the first display number from 150 up that has neither a socket nor a
 * lock file, waits for its socket, and only then points DISPLAY at it. The destructor puts DISPLAY
 * back before it stops the server. DISPLAY belongs to the whole process, so programs started in
 * between inherit this one.
 */
#include "e2e/private_display.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <vector>

#include "e2e/process.h"

PrivateDisplay::PrivateDisplay(int width, int height, int dpi) {
  int number = 150;
  while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)) ||
         std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock")) {
    ++number;
  }
  name_ = ":" + std::to_string(number);
  std::vector<std::string> args = {"Xvfb",
                                   name_,
                                   "-screen",
                                   "0",
                                   std::to_string(width) + "x" + std::to_string(height) + "x24",
                                   "-dpi",
                                   std::to_string(dpi),
                                   "-nolisten",
                                   "tcp",
                                   "-noreset"};
  server_ = start_quietly(args);
  if (server_ < 0) throw std::runtime_error("cannot start Xvfb");

  const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!std::filesystem::exists(socket)) {
    // With WNOHANG, waitpid gives 0 while the server runs; another value ends the wait at once
    // instead of after ten seconds.
    if (std::chrono::steady_clock::now() > deadline || waitpid(server_, nullptr, WNOHANG) != 0) {
      throw std::runtime_error("Xvfb " + name_ + " did not start");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Stays empty when DISPLAY was unset, so the destructor unsets it again.
  if (const char* display = std::getenv("DISPLAY")) previous_display_ = display;
  setenv("DISPLAY", name_.c_str(), 1);
}

PrivateDisplay::~PrivateDisplay() {
  if (previous_display_) {
    setenv("DISPLAY", previous_display_->c_str(), 1);
  } else {
    unsetenv("DISPLAY");
  }
  kill(server_, SIGTERM);
  waitpid(server_, nullptr, 0);
}
