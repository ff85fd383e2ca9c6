#pragma once

#include "exam/quiz_listener.h"
#include "speech/speech_client.h"

// The exam read aloud: what each screen shows, as a candidate who cannot
// see it needs to hear it. A new screen interrupts what was being said.
class ReadAloud : public QuizListener {
 public:
  explicit ReadAloud(speech::Speaker& speaker) : speaker_(speaker) {}

  void intro_shown(const std::vector<std::string>& texts, bool resume_offered) override;
  void question_shown(int number, int count, const Question& question, bool confirmed,
                      std::optional<int> chosen) override;
  void option_chosen(const Question& question, std::optional<int> option) override;
  void confirmed() override { confirmed_ = true; }
  void at_edge(bool first) override;
  void review_shown(const std::vector<std::string>& lines) override;
  void time_running_out(int minutes) override;
  void result_shown(const std::vector<std::string>& lines) override;

 private:
  // Cuts off what is being said, and says parts as one message (after
  // "Confirmed." when an answer was just confirmed).
  void say_anew(std::vector<std::string> parts);
  speech::Speaker& speaker_;
  // Said at the start of the next screen, which comes at once.
  bool confirmed_ = false;
};

// "2: Services", as an option is read: its number, then its text.
std::string spoken_option(const Question& question, int option);
