/*
 * Turns the facts of one attempt into the intro's heading, message and button label, adding a line
 * for a pass mark or a candidate when there is one.
 */
#include "exam/exam_intro.h"

namespace {

// Picks the singular for exactly 1, so 0 gives "0 questions" and 1 gives "1 question".
std::string counted(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string certificate_sentence(const IntroFacts& facts) {
  if (!facts.certificate) return "No certificate is written.";
  if (facts.pass_mark) return "A certificate is written when you pass.";
  return "A certificate is written when you finish.";
}

}  // namespace

ExamIntro exam_intro(const IntroFacts& facts) {
  ExamIntro intro;
  intro.heading = facts.title.value_or(kStandardWelcome);
  intro.start_label = facts.minutes ? "Start the exam and the timer" : "Start the exam";
  std::string& m = intro.message;
  if (facts.text) m += *facts.text + "\n\n";
  m += "This exam has " + counted(facts.questions, "question", "questions") + ".\n";
  m += facts.minutes ? "You have " + counted(*facts.minutes, "minute", "minutes") + " from Start.\n"
                     : std::string("There is no time limit.\n");
  if (facts.pass_mark) m += "The pass mark is " + facts.pass_mark->text + "%.\n";
  m += certificate_sentence(facts) + "\n";
  if (facts.candidate) m += "Candidate: " + *facts.candidate + "\n";
  // Quotes start_label itself, so the label must be set before this for the text to match the
  // button.
  m += "\nPress '" + intro.start_label + "' when you are ready.";
  return intro;
}
