#pragma once

#include <functional>
#include <optional>
#include <string>

#include "tk/command.h"
#include "tk/event_calls.h"
#include "tk/interp.h"

// Ctrl+Shift+Q on a kiosk desk: a prompt over the whole window for the
// invigilator's exit code. The right code calls leave; a wrong one is
// ignored after a pause in which the prompt takes nothing, so that codes
// cannot be tried one after another.
class ExitPrompt {
 public:
  // code_sha256: the code's SHA-256, as 64 lower-case hex digits.
  ExitPrompt(tk::Interp& tk, std::string code_sha256, std::function<void()> leave);
  ~ExitPrompt();
  ExitPrompt(const ExitPrompt&) = delete;
  ExitPrompt& operator=(const ExitPrompt&) = delete;

 private:
  void open();
  void check();
  void close();
  bool is_open() const;

  tk::Interp& tk_;
  std::string code_sha256_;
  std::function<void()> leave_;
  tk::Command open_command_, check_command_, close_command_;
  // The prompt's frame and its entry, while it is on the window (a new
  // screen of the exam may have destroyed them since).
  std::optional<std::string> overlay_, entry_;
  tk::TimerCall pause_{[this] { close(); }, tk_.raw()};
};
