#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "attempt/pass_mark.h"
#include "exam/exam_intro.h"
#include "exam/quiz_listener.h"

class QuizApp;

// What a sitting adds to the quiz, given by the desk; the quiz runs the same
// without any of it.
struct QuizHooks {
  // The pass mark, which the result screen then says was reached or not.
  std::optional<PassMark> pass_mark;
  // The intro screen asks for the candidate's name above the start button,
  // and Start goes on only with a name that is not blank.
  bool ask_candidate_name = false;
  // With ask_candidate_name, the entry asks for the candidate's personal
  // ticket instead; admit gets it as typed (the blanks around it gone).
  bool ask_ticket = false;
  // Start was pressed and the exam begins; the name typed, if one was asked for.
  std::function<void(const std::string& candidate)> started;
  // The result screen came: called once per attempt, before it is drawn.
  // Returns a line to show on it, if any (where the result went, say, or
  // that it is being saved; QuizApp::show_result_note changes it later).
  std::function<std::optional<std::string>(const QuizApp& app)> finished;
  // An answer was confirmed (called before the next screen is built), or
  // Previous or Next moved to another question.
  std::function<void(const QuizApp& app)> moved;
  // A sitting left unfinished may be taken up: the intro shows its line, and
  // "Resume" and "Start a new exam" in place of the start button. When the
  // intro asks the name, Resume goes on only with the candidate's own. The
  // new exam calls start_new with the name typed, then started, as Start would.
  struct ResumeOffer {
    std::string line;
    std::string candidate;  // whose sitting it is
    std::function<void()> resume;
    std::function<void(const std::string& typed)> start_new;
  };
  std::optional<ResumeOffer> resume_offer;
  // A line on the intro screen, above the start button.
  std::optional<std::string> intro_note;
  // Asked when Start is pressed, before the exam begins, with the name typed
  // (empty when none was asked for): answers once through answer, at once or
  // later on the event loop, with nothing (the exam begins) or the line that
  // says why it cannot. Start does nothing while it is being asked.
  using Admission = std::function<void(std::optional<std::string> refusal)>;
  std::function<void(const std::string& typed, Admission answer)> admit;
  // Told what each screen shows once it has settled; must outlive the app.
  QuizListener* listener = nullptr;
  // Keys bound on the main window: digits choose an option, Return starts or
  // confirms, Page Up and Page Down move, F5 tells the screen again and F6
  // the option chosen.
  bool answer_keys = false;
  // The exam's own title, for the window and over question 1.
  std::optional<std::string> exam_title;
  // The intro of an exam file's exam, in place of the standard welcome.
  std::optional<ExamIntro> intro;
  // The result screen shows the answer sheet (the key); without it, the
  // score alone (the prompts are still listed).
  bool answer_sheet = true;
  // An option chosen is the answer at once (told to moved, as a Confirm
  // is) and is shown again when its question comes back; Previous and Next
  // keep it; Confirm moves on with the title kept, and with nothing chosen
  // leaves the question unanswered.
  bool choice_is_answer = false;
  // A click on a button of a question or review screen shown less than this
  // many milliseconds ago does nothing: a double click answers nothing.
  int quick_click_ms = 0;
  // After the last question's Confirm (and from a Review button on every
  // question) a review of every answer, each a way back to its question;
  // the attempt ends only by its Submit, which asks once when questions are
  // unanswered (No the default), or by the time limit.
  bool review_before_submit = false;
  // Each option shows its number (1 to 9, then 0), which its key chooses,
  // and its indicator as large as its text; the whole row of the window is
  // the option's to click.
  bool number_options = false;
  // The result screen's score block centred, and the window opened tall
  // enough for several questions of the answer sheet (never beyond the
  // screen), which takes the height left.
  bool roomy_result = false;
  // The intro asks for an access code under the name; admit reads it with
  // QuizApp::access_code.
  bool ask_access_code = false;
  // The result is worked out elsewhere (by an exam server): the result
  // screen says the exam has ended, and shows the score and the
  // sheet once QuizApp::show_result gives them.
  bool result_awaited = false;
  // Each question says how many there are ("Question 3 of 8"), and the
  // answer sheet marks a question left unanswered as such.
  bool count_and_unanswered = false;
  // A "Next candidate" button at the foot of the result screen, which
  // calls it (a kiosk desk's, to seat the next candidate).
  std::function<void()> next_candidate;
};
