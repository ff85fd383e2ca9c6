#pragma once

#include <optional>

#include "quiz/quiz_app.h"
#include "speech/read_aloud.h"
#include "speech/speech_client.h"

// Reading aloud for a sitting (--read-aloud): speech-dispatcher is asked
// before the window opens (for a second or two at most); without it the
// exam goes on, silent. The answer keys are on either way.
class ReadingAloud {
 public:
  // Tells the quiz's listener and keys through hooks; must outlive the quiz.
  void set_up(QuizHooks& hooks);

 private:
  std::optional<speech::Speaker> speaker_;
  std::optional<ReadAloud> read_aloud_;
};
