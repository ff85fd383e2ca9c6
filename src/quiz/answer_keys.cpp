// The answer keys and what the listener is told of each screen: an exam
// taken from the keyboard alone, and read aloud.
#include "quiz/quiz_app.h"

namespace {

// Bound on the main window, so they work wherever the focus is.
constexpr const char* kAnswerKeys[] = {"<Key-1>",  "<Key-2>",    "<Key-3>", "<Key-4>", "<Key-5>",
                                       "<Key-6>",  "<Key-7>",    "<Key-8>", "<Key-9>", "<Key-0>",
                                       "<Return>", "<KP_Enter>", "<Prior>", "<Next>",  "<F5>",
                                       "<F6>",     "<Up>",       "<Down>"};

}  // namespace

void QuizApp::bind_answer_keys() {
  answer_key_command_ = tk::Command(tk_, [this](tk::Args a) { answer_key(a); });
  for (const char* key : kAnswerKeys) {
    // break: an option's own Return (which would choose it) never follows.
    tk_.call("bind", master, tk_.literal(key), answer_key_command_.name() + " " + key + "; break");
  }
}

void QuizApp::unbind_answer_keys() {
  try {
    for (const char* key : kAnswerKeys) tk_.call("bind", master, tk_.literal(key), "");
  } catch (const tk::Error&) {
    // The main window is already gone, and its bindings with it.
  }
  answer_key_command_.reset();
}

void QuizApp::answer_key(tk::Args args) {
  const std::string key(tk::Obj(tk::word(args, 0)).str());
  const bool on_question = in_questions() && flow_.on_question();
  if (key == "<F5>") {
    announce_.schedule();
  } else if (!flow_.started()) {
    if (key == "<Return>" || key == "<KP_Enter>") {
      if (hooks_.resume_offer) {
        intro_.resume_offered();
      } else {
        start_quiz();
      }
    }
  } else if (!on_question) {
    return;  // the result screen: only F5
  } else if (flow_.reviewing()) {
    // The review: Page Up goes back to the question last shown; nothing
    // else submits or chooses from the keyboard by accident.
    if (key == "<Prior>") go_to_question(flow_.position());
  } else if (key == "<Return>" || key == "<KP_Enter>") {
    check_answer();
  } else if (key == "<Prior>") {
    prev_question();
  } else if (key == "<Next>") {
    next_question();
  } else if (key == "<Up>" || key == "<Down>") {
    question_.move_choice(key == "<Up>" ? -1 : 1);
  } else if (key == "<F6>") {
    if (hooks_.listener) {
      hooks_.listener->option_chosen(flow_.question(), selected_option());
    }
  } else if (key.size() == 7 && key.starts_with("<Key-")) {
    const int digit = key[5] - '0';
    question_.choose_option(digit == 0 ? 9 : digit - 1);
  }
}

void QuizApp::announce_screen() {
  if (!hooks_.listener) return;
  if (!flow_.started()) {
    hooks_.listener->intro_shown(intro_.texts(), hooks_.resume_offer.has_value());
  } else if (flow_.finished()) {
    // The note at the foot as it stands now (a save's line replaces "saving").
    hooks_.listener->result_shown(result_.lines());
  } else if (flow_.reviewing()) {
    hooks_.listener->review_shown(review_.lines());
  } else if (flow_.on_question()) {
    hooks_.listener->question_shown(flow_.position() + 1, flow_.count(), flow_.question(),
                                    flow_.answers().confirmed(flow_.position()),
                                    flow_.answers().chosen(flow_.position()));
  }
}
