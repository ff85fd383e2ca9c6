/*
 * Builds the speaker, then the reader on it, and hands the quiz a listener only when both succeed.
 */
#include "desk/reading_aloud.h"

#include <string>

#include "text/error_line.h"

void ReadingAloud::set_up(QuizHooks& hooks) {
  try {
    speaker_.emplace();
    read_aloud_.emplace(*speaker_);
    hooks.listener = &*read_aloud_;
  } catch (const std::exception& e) {
    warn((std::string("the exam is not read aloud: ") + e.what()).c_str(), nullptr);
  }
  hooks.answer_keys = true;
}
