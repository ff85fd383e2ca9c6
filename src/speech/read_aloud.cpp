/*
 * Turns each change of screen into a list of sentences and hands it to the speaker as one message.
 * The handlers build their parts and end in say_anew, which silences the speech in progress before
 * it sends the new text. The one thing remembered between calls is that an answer was confirmed:
 * the next message, whatever screen it belongs to, opens with it and uses it up.
 */
#include "speech/read_aloud.h"

#include <string>

namespace {

// One message per screen: speech-dispatcher keeps only the latest of the
// text messages still waiting, so a screen sent in pieces would be heard
// only in its last piece.
std::string joined(const std::vector<std::string>& parts) {
  // The break depends on whether text is still empty, not on the position: {"", "a"} gives "a",
  // while {"a", "", "b"} gives "a", an empty line and "b".
  std::string text;
  for (const auto& part : parts) text += (text.empty() ? "" : "\n") + part;
  return text;
}

}  // namespace

std::string spoken_option(const Question& question, int option) {
  // option counts from 0 and is not checked, so it must lie within question.options.
  return std::to_string(option + 1) + ": " + question.options[static_cast<std::size_t>(option)];
}

void ReadAloud::say_anew(std::vector<std::string> parts) {
  if (confirmed_) parts.insert(parts.begin(), "Confirmed.");
  confirmed_ = false;
  // The cancel must come first: it also clears what is queued, so after say it could drop the new
  // message.
  speaker_.cancel();
  speaker_.say(joined(parts));
}

void ReadAloud::intro_shown(const std::vector<std::string>& texts, bool resume_offered) {
  std::vector<std::string> parts = texts;
  parts.emplace_back(
      resume_offered
          ? "Press Return to resume the exam, or Tab to Start a new exam and press space."
          : "Press Return to start.");
  say_anew(std::move(parts));
}

void ReadAloud::question_shown(int number, int count, const Question& question, bool confirmed,
                               std::optional<int> chosen) {
  std::string options;
  for (std::size_t i = 0; i < question.options.size(); ++i) {
    options += (i == 0 ? "" : " ") + spoken_option(question, static_cast<int>(i)) + ".";
  }
  std::string answer = "No answer confirmed yet.";
  // chosen counts only once confirmed; an index of 0 is still a choice, since the test is for a
  // value being present.
  if (confirmed) {
    answer = chosen ? "Confirmed answer: " + spoken_option(question, *chosen) + "."
                    : "Confirmed with no option chosen.";
  }
  say_anew({"Question " + std::to_string(number) + " of " + std::to_string(count) + ".",
            question.prompt, options, answer});
}

void ReadAloud::option_chosen(const Question& question, std::optional<int> option) {
  say_anew({option ? "Chosen: " + spoken_option(question, *option) + "."
                   : std::string("No option chosen.")});
}

void ReadAloud::at_edge(bool first) {
  say_anew({first ? "This is the first question: there is no previous question."
                  : "This is the last question: there is no next question."});
}

void ReadAloud::result_shown(const std::vector<std::string>& lines) {
  say_anew(lines);
}

void ReadAloud::review_shown(const std::vector<std::string>& lines) {
  say_anew(lines);
}

void ReadAloud::time_running_out(int minutes) {
  say_anew({std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes") + " left."});
}
