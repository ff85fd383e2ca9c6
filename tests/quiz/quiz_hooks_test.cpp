// What a sitting adds to the quiz through its hooks: the candidate's name on
// the intro screen, and one report of the finished attempt.
#include <gtest/gtest.h>

#include "exam/exam_intro.h"
#include "quiz/display_scale.h"
#include "quiz_fixture.h"

class QuizHooksTest : public QuizTest {
 protected:
  void start_with(QuizHooks hooks) {
    bank = make_question_bank();
    app.emplace(tk, ".", bank, devnull(), std::move(hooks));
  }

  void intro_with_a_long_refusal();

  std::string entry() {
    for (const auto& child : children()) {
      for (const auto& inner : children(child)) {
        if (widget_class(inner) == "Entry") return inner;
      }
    }
    return "";
  }
};

TEST_F(QuizHooksTest, TheNameIsAskedAboveTheStartButtonAndABlankOneDoesNotStart) {
  std::vector<std::string> started;
  QuizHooks hooks;
  hooks.ask_candidate_name = true;
  hooks.started = [&](const std::string& name) { started.push_back(name); };
  start_with(std::move(hooks));
  // The name's row, then the line that says why not, shown once it has
  // something to say.
  ASSERT_EQ(classes_of_children(),
            (std::vector<std::string>{"Label", "Label", "Frame", "Label", "Button"}));
  const std::string row = children().at(2);
  EXPECT_EQ(classes_of_children(row), (std::vector<std::string>{"Label", "Entry"}));
  EXPECT_EQ(text(children(row).at(0)), "Your name:");
  const std::string name = entry();
  const std::string why = children().at(3);
  EXPECT_EQ(text(why), "");
  EXPECT_EQ(std::string(tk.call("winfo", "manager", why).str()), "");

  for (const char* blank : {"", "   ", "\t \n"}) {
    tk.call(name, "delete", 0, "end");
    tk.call(name, "insert", 0, std::string(blank));
    press("Start Quiz and Your Timer");
    EXPECT_EQ(app->title_label, std::nullopt) << "started with a blank name";
    EXPECT_EQ(text(why), "Please type your name to start.");
  }
  // Names no record, export or certificate could carry as one line of text.
  const std::pair<std::string, std::string> unkept[] = {
      {"Ada\xED\xA0\x80", "Your name is not valid UTF-8 text."},      // a lone surrogate
      {"Ada\xC0\x80Lovelace", "Your name is not valid UTF-8 text."},  // U+0000, as Tcl holds it
      {"Ada\x1b]0;owned\x07", "Your name holds a control character or a line break."},
      {"Ada\u2028Lovelace", "Your name holds a control character or a line break."},
      {std::string(201, 'a'), "Your name is longer than 200 characters."},
  };
  for (const auto& [typed, message] : unkept) {
    SCOPED_TRACE(message);
    tk.call(name, "delete", 0, "end");
    tk.call(name, "insert", 0, typed);
    press("Start Quiz and Your Timer");
    EXPECT_EQ(app->title_label, std::nullopt) << "started with a name that cannot be kept";
    EXPECT_EQ(text(why), message);
  }
  EXPECT_TRUE(started.empty());

  tk.call(name, "delete", 0, "end");
  tk.call(name, "insert", 0, "  Ada Lovelace [x] ");
  press("Start Quiz and Your Timer");
  EXPECT_EQ(shown_question_number(), "Question 1");
  EXPECT_EQ(started, std::vector<std::string>{"Ada Lovelace [x]"});
}

TEST_F(QuizHooksTest, TheFinishedAttemptIsReportedOnceAndItsLineShown) {
  for (const bool with_line : {false, true}) {
    SCOPED_TRACE(with_line ? "with a line" : "without a line");
    int reports = 0;
    int score_seen = -1;
    QuizHooks hooks;
    hooks.finished = [&](const QuizApp& finished) -> std::optional<std::string> {
      ++reports;
      score_seen = finished.answers().score();
      if (with_line) return "Kept on this computer.";
      return std::nullopt;
    };
    start_with(std::move(hooks));
    press("Start Quiz and Your Timer");
    choose(bank[0].answer);
    press("Confirm");
    for (int i = 1; i < 30; ++i) press("Confirm");
    EXPECT_EQ(reports, 1) << "the final Confirm builds the result screen twice";
    EXPECT_EQ(score_seen, 1);
    if (with_line) {
      ASSERT_EQ(classes_of_children(),
                (std::vector<std::string>{"Label", "Label", "Label", "Label", "Frame"}));
      EXPECT_EQ(text(children().at(3)), "Kept on this computer.");
      EXPECT_EQ(pack_info(children().at(3))["-side"], "bottom");
    } else {
      EXPECT_EQ(classes_of_children(),
                (std::vector<std::string>{"Label", "Label", "Label", "Frame"}));
    }
  }
}

// A kiosk's result screen: "Next candidate" at its very foot, below the
// note, calling the hook each time it is pressed.
TEST_F(QuizHooksTest, NextCandidateStandsAtTheFootOfTheResult) {
  int called = 0;
  QuizHooks hooks;
  hooks.finished = [](const QuizApp&) -> std::optional<std::string> { return "Kept."; };
  hooks.next_candidate = [&] { ++called; };
  start_with(std::move(hooks));
  press("Start Quiz and Your Timer");
  for (int i = 0; i < 30; ++i) press("Confirm");
  ASSERT_EQ(classes_of_children(),
            (std::vector<std::string>{"Label", "Label", "Label", "Button", "Label", "Frame"}));
  EXPECT_EQ(text(children().at(3)), "Next candidate");
  EXPECT_EQ(pack_info(children().at(3))["-side"], "bottom");
  EXPECT_EQ(called, 0);
  press("Next candidate");
  press("Next candidate");
  EXPECT_EQ(called, 2);
}

// With a pass mark the result screen says, under the score, whether it was
// reached: in green or red, in the score line's font; at the boundary the
// percentage as shown decides.
TEST_F(QuizHooksTest, APassMarkAddsOneLineUnderTheScore) {
  const struct {
    int right;
    const char* percent;
    const char* line;
    const char* color;
  } cases[] = {
      {2, "66.67%", "Pass mark 66.67%: passed", "green"},
      {1, "33.33%", "Pass mark 66.67%: not passed", "red"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    bank = {Question("A?", {"a", "x"}, "a"), Question("B?", {"b", "x"}, "b"),
            Question("C?", {"c", "x"}, "c")};
    QuizHooks hooks;
    hooks.pass_mark = parse_pass_mark("66.67");
    app.emplace(tk, ".", bank, devnull(), std::move(hooks));
    press("Start Quiz and Your Timer");
    for (int i = 0; i < 3; ++i) {
      choose(i < c.right ? bank[static_cast<std::size_t>(i)].answer : "x");
      press("Confirm");
    }
    const auto widgets = children();
    ASSERT_GE(widgets.size(), 5u);
    EXPECT_EQ(text(widgets[1]), c.percent);
    EXPECT_EQ(text(widgets[2]), "Results: You scored " + std::to_string(c.right) + " out of 3.");
    EXPECT_EQ(text(widgets[3]), c.line);
    EXPECT_EQ(cget(widgets[3], "-fg"), c.color);
    EXPECT_EQ(cget(widgets[3], "-font"), cget(widgets[2], "-font"));
    EXPECT_EQ(widget_class(widgets[4]), "Frame") << "the answer sheet follows";
    app.reset();
  }
}

// A sitting left unfinished: the intro offers it with its line, Resume first
// in keyboard order and holding the focus, and "Start a new exam", which
// settles the old sitting before the new one starts.
TEST_F(QuizHooksTest, TheIntroOffersToResumeOrStartANewExam) {
  std::vector<std::string> calls;
  QuizHooks hooks;
  hooks.resume_offer = QuizHooks::ResumeOffer{
      "An unfinished exam of Ada.", "Ada", [&] { calls.push_back("resume"); },
      [&](const std::string&) { calls.push_back("start new"); }};
  hooks.started = [&](const std::string&) { calls.push_back("started"); };
  start_with(std::move(hooks));
  ASSERT_EQ(classes_of_children(), (std::vector<std::string>{"Label", "Label", "Label", "Frame"}));
  EXPECT_EQ(text(children().at(2)), "An unfinished exam of Ada.");
  const auto buttons = children(children().at(3));
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(text(buttons[0]), "Resume");
  EXPECT_EQ(text(buttons[1]), "Start a new exam");
  tk.call("update");
  EXPECT_GE(std::stoi(std::string(tk.call("winfo", "height", ".").str())),
            std::stoi(std::string(tk.call("winfo", "reqheight", ".").str())))
      << "the window grows to show both buttons";
  EXPECT_EQ(tk.call("tk_focusNext", ".").str(), buttons[0]);
  EXPECT_EQ(tk.call("focus", "-lastfor", ".").str(), buttons[0]);
  tk.call(buttons[0], "invoke");
  EXPECT_EQ(calls, std::vector<std::string>{"resume"});
  EXPECT_EQ(app->title_label, std::nullopt) << "the program takes the sitting up, not the app";
  tk.call(buttons[1], "invoke");
  EXPECT_EQ(calls, (std::vector<std::string>{"resume", "start new", "started"}));
  EXPECT_EQ(shown_question_number(), "Question 1");
}

// Return on the offer resumes, as Space on the focused Resume does, once,
// with or without the answer keys bound to the whole window; it never starts
// a new exam over the sitting left.
TEST_F(QuizHooksTest, ReturnOnTheResumeOfferResumesOnce) {
  for (const bool answer_keys : {false, true}) {
    SCOPED_TRACE(answer_keys ? "with the answer keys" : "without them");
    std::vector<std::string> calls;
    QuizHooks hooks;
    hooks.answer_keys = answer_keys;
    hooks.resume_offer = QuizHooks::ResumeOffer{
        "An unfinished exam of Ada.", "Ada", [&] { calls.push_back("resume"); },
        [&](const std::string&) { calls.push_back("start new"); }};
    hooks.started = [&](const std::string&) { calls.push_back("started"); };
    start_with(std::move(hooks));
    tk.call("update");
    const std::string focused(tk.call("focus", "-lastfor", ".").str());
    ASSERT_EQ(text(focused), "Resume") << "focused first";
    tk.call("focus", "-force", focused);
    for (const char* key : {"<Return>", "<KP_Enter>"}) {
      calls.clear();
      tk.call("event", "generate", focused, std::string(key));
      tk.call("update");
      EXPECT_EQ(calls, std::vector<std::string>{"resume"}) << key;
    }
    app.reset();
    for (const auto& child : children()) tk.call("destroy", child);
  }
}

// When the intro asks the name, Resume takes only the name the sitting was
// begun by; a new exam is told the name typed.
TEST_F(QuizHooksTest, ResumeGoesOnOnlyUnderTheSittingsOwnName) {
  std::vector<std::string> calls;
  QuizHooks hooks;
  hooks.ask_candidate_name = true;
  hooks.resume_offer = QuizHooks::ResumeOffer{
      "An unfinished exam of Ada.", "Ada", [&] { calls.push_back("resume"); },
      [&](const std::string& typed) { calls.push_back("start new as " + typed); }};
  start_with(std::move(hooks));
  // The name's row (label, entry), its message, the offer's line, its buttons.
  const auto name_row = children(children().at(2));
  const std::string why = children().at(3);
  const auto buttons = children(children().at(5));
  ASSERT_EQ(text(buttons.at(0)), "Resume");
  tk.call(name_row.at(1), "insert", 0, "Bob");
  tk.call(buttons.at(0), "invoke");
  EXPECT_TRUE(calls.empty()) << "Bob took up Ada's sitting";
  EXPECT_NE(text(why).find("begun by Ada"), std::string::npos);
  tk.call(name_row.at(1), "delete", 0, "end");
  tk.call(name_row.at(1), "insert", 0, " Ada ");
  tk.call(buttons.at(0), "invoke");
  EXPECT_EQ(calls, (std::vector<std::string>{"resume"}));
  tk.call(name_row.at(1), "delete", 0, "end");
  tk.call(name_row.at(1), "insert", 0, "Bob");
  tk.call(buttons.at(1), "invoke");
  EXPECT_EQ(calls, (std::vector<std::string>{"resume", "start new as Bob"}));
}

// An exam's intro of several lines with the name asked, and a
// refusal too long for one line: the window grows to keep Start whole in
// view, and the refusal is shown whole under the entries.
TEST_F(QuizHooksTest, TheIntroKeepsStartAndARefusalWholeInView) {
  for (const int dpi : {96, 192}) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    tk.call("tk", "scaling", std::to_string(dpi / 72.0));
    // The window at its start size, as the program opens it.
    const StartSize start = start_size(DisplayScale::of(tk));
    tk.call("wm", "geometry", ".",
            std::to_string(start.width) + "x" + std::to_string(start.height));
    tk.call("update");
    intro_with_a_long_refusal();
    app.reset();
    for (const auto& child : children()) tk.call("destroy", child);
  }
  tk.call("tk", "scaling", std::to_string(96 / 72.0));
}

void QuizHooksTest::intro_with_a_long_refusal() {
  QuizHooks::Admission pending;
  QuizHooks hooks;
  hooks.ask_candidate_name = true;
  IntroFacts facts;
  facts.title = "Fire Safety 2027";
  facts.text = "Read each question carefully.\nChoose one answer.\nAsk the invigilator if unsure.";
  facts.questions = 8;
  facts.minutes = 20;
  hooks.intro = exam_intro(facts);
  hooks.admit = [&](const std::string&, QuizHooks::Admission answer) {
    pending = std::move(answer);
  };
  start_with(std::move(hooks));
  const auto start_in_view = [&] {
    tk.call("update");
    const std::string start = children().back();
    const int bottom = std::stoi(std::string(tk.call("winfo", "y", start).str())) +
                       std::stoi(std::string(tk.call("winfo", "height", start).str()));
    return tk.call("winfo", "ismapped", start).str() == "1" &&
           bottom <= std::stoi(std::string(tk.call("winfo", "height", ".").str()));
  };
  EXPECT_TRUE(start_in_view());
  tk.call(entry(), "insert", 0, "Ada Lovelace");
  press("Start the exam and the timer");
  ASSERT_TRUE(pending);
  const std::string refusal =
      "Ada Lovelace has a sitting of this exam under way at lab2-desk04: it goes on there, or at "
      "any desk once the invigilator releases it.";
  std::exchange(pending, nullptr)(refusal);
  const std::string why = children().at(3);
  EXPECT_EQ(text(why), refusal);
  tk.call("update");
  EXPECT_LE(std::stoi(std::string(tk.call("winfo", "reqwidth", why).str())),
            std::stoi(std::string(tk.call("winfo", "width", ".").str())))
      << "the line is cut";
  EXPECT_TRUE(start_in_view());
}

TEST_F(QuizHooksTest, AnIntroNoteStandsAboveTheStartButton) {
  QuizHooks hooks;
  hooks.intro_note.emplace("An unfinished exam of Ada was kept as abandoned.");
  start_with(std::move(hooks));
  ASSERT_EQ(classes_of_children(), (std::vector<std::string>{"Label", "Label", "Label", "Button"}));
  EXPECT_EQ(text(children().at(2)), "An unfinished exam of Ada was kept as abandoned.");
}

// Taken up again: the question that was on show, every answer in place (the
// score counts them), and each later move reported before the next screen.
TEST_F(QuizHooksTest, AResumedSittingGoesOnWhereItWas) {
  std::vector<int> moves;
  QuizHooks hooks;
  hooks.moved = [&](const QuizApp& moved) {
    moves.push_back(moved.current_question_index());
    EXPECT_NE(shown_question_number(),
              "Question " + std::to_string(moved.current_question_index() + 1))
        << "reported after the next screen was built";
  };
  start_with(std::move(hooks));
  const std::vector<Question> shown = {bank[2], bank[0], bank[1]};
  app->resume(shown, {{0, 0}, {1, std::nullopt}}, 2);
  EXPECT_TRUE(app->in_questions());
  EXPECT_EQ(shown_question_number(), "Question 3");
  EXPECT_EQ(text(*find("Label", "-text", shown[2].prompt)), shown[2].prompt);
  press("Previous");
  press("Next");
  choose(shown[2].answer);
  press("Confirm");
  EXPECT_EQ(moves, (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(app->in_questions());
  const int first_right = shown[0].options[0] == shown[0].answer ? 1 : 0;
  EXPECT_EQ(app->answers().score(), first_right + 1);
}

// Answers not being kept as they are given: one line under every question.
TEST_F(QuizHooksTest, AQuestionNoteStandsUnderEveryQuestion) {
  start_with({});
  press("Start Quiz and Your Timer");
  app->show_question_note("Your answers are not being kept.");
  for (int i = 0; i < 2; ++i) {
    const auto widgets = children();
    EXPECT_EQ(text(widgets.back()), "Your answers are not being kept.");
    EXPECT_EQ(cget(widgets.back(), "-fg"), "#B00000");
    press("Confirm");
  }
}

// What a listener is told, one line per call, and the answer keys: typed on
// the main window, wherever the focus is.
struct HeardScreens : QuizListener {
  void intro_shown(const std::vector<std::string>& texts, bool resume) override {
    heard.push_back("intro " + texts.at(0) + (resume ? " +resume" : ""));
  }
  void question_shown(int number, int count, const Question&, bool confirmed,
                      std::optional<int> chosen) override {
    heard.push_back("question " + std::to_string(number) + "/" + std::to_string(count) +
                    (confirmed ? " confirmed " + std::to_string(chosen.value_or(-1)) : ""));
  }
  void option_chosen(const Question&, std::optional<int> option) override {
    heard.push_back("chosen " + std::to_string(option.value_or(-1)));
  }
  void confirmed() override { heard.emplace_back("confirmed"); }
  void at_edge(bool first) override { heard.emplace_back(first ? "first" : "last"); }
  void result_shown(const std::vector<std::string>& lines) override {
    heard.push_back("result " + lines.at(1));
    result = lines;
  }
  std::vector<std::string> heard;
  std::vector<std::string> result;
};

TEST_F(QuizHooksTest, TheAnswerKeysAndWhatTheListenerIsTold) {
  std::string prompt;
  for (int i = 0; prompt.size() < 3990; ++i) prompt += "word" + std::to_string(i) + " ";
  std::vector<std::string> ten;
  for (int i = 1; i <= 10; ++i) ten.push_back("option " + std::to_string(i));
  const std::vector<Question> questions = {Question("Ten?", ten, "option 10"),
                                           Question(prompt, {"first", "second"}, "first"),
                                           Question("Last?", {"yes", "no"}, "yes")};
  HeardScreens listener;
  QuizHooks hooks;
  hooks.listener = &listener;
  hooks.answer_keys = true;
  app.emplace(tk, ".", questions, devnull(), std::move(hooks));
  // Key events go to the window with the focus, and from it to the main
  // window's bindings.
  tk.call("focus", "-force", ".");
  const auto key = [&](const char* name) {
    tk.call("event", "generate", ".", std::string(name));
    tk.call("update");
  };
  tk.call("update");
  key("<Key-5>");  // nothing to choose on the intro
  key("<Return>");
  key("<Key-0>");  // the tenth option
  key("<Prior>");
  key("<Return>");
  key("<Key-3>");  // the second question has two options: nothing
  key("<Key-1>");
  key("<Return>");  // from the scrolling question: Page keys still move
  key("<Prior>");
  key("<Next>");
  key("<Next>");
  key("<F6>");
  key("<Key-2>");
  key("<KP_Enter>");
  key("<Key-1>");  // the result screen takes no answer
  key("<F5>");
  EXPECT_EQ(listener.heard,
            (std::vector<std::string>{"intro Welcome to Veradune!", "question 1/3", "chosen 9",
                                      "first", "confirmed", "question 2/3", "chosen 0", "confirmed",
                                      "question 3/3", "question 2/3 confirmed 0", "question 3/3",
                                      "last", "chosen -1", "chosen 1", "confirmed", "result 66.67%",
                                      "result 66.67%"}));
  EXPECT_EQ(recorded(),
            (std::map<int, std::optional<std::string>>{{0, "option 10"}, {1, "first"}, {2, "no"}}));

  // Without the hook the keys do nothing.
  app.reset();
  start_with({});
  key("<Return>");
  EXPECT_EQ(app->title_label, std::nullopt);
}

// The line at the foot of the result is told as it stands: the save's own
// line replaces "saving", it is not told after it.
TEST_F(QuizHooksTest, TheListenerHearsTheResultsLineAsItStands) {
  HeardScreens listener;
  QuizHooks hooks;
  hooks.listener = &listener;
  hooks.finished = [](const QuizApp&) { return std::optional<std::string>("Saving..."); };
  start_with(std::move(hooks));
  app->start_quiz();
  app->time_up();
  tk.call("update");
  ASSERT_EQ(listener.result.size(), 4u);
  EXPECT_EQ(listener.result.back(), "Saving...");
  app->show_result_note("Kept on this computer.");
  tk.call("update");
  EXPECT_EQ(listener.result, (std::vector<std::string>{"Your Test Score is", "0.0%",
                                                       "Results: You scored 0 out of 30.",
                                                       "Kept on this computer."}));
}

// Start asks before the exam begins; while it is asked, Start does nothing
// more. A refusal is the line beside the name entry (or a line of its own
// without one) and the intro stays; an admission begins the exam.
TEST_F(QuizHooksTest, StartWaitsForItsAdmissionAndARefusalKeepsTheIntro) {
  for (const bool name_asked : {true, false}) {
    SCOPED_TRACE(name_asked ? "name asked" : "name given");
    std::vector<std::string> asked, started;
    QuizHooks::Admission pending;
    QuizHooks hooks;
    hooks.ask_candidate_name = name_asked;
    hooks.admit = [&](const std::string& typed, QuizHooks::Admission answer) {
      asked.push_back(typed);
      pending = std::move(answer);
    };
    hooks.started = [&](const std::string& name) { started.push_back(name); };
    start_with(std::move(hooks));
    if (name_asked) tk.call(entry(), "insert", 0, "Ada");
    const std::string typed = name_asked ? "Ada" : "";

    press("Start Quiz and Your Timer");
    press("Start Quiz and Your Timer");  // a second press while the first is asked
    EXPECT_EQ(asked, std::vector<std::string>{typed});
    ASSERT_TRUE(pending);
    std::exchange(pending, nullptr)(std::string("Ada has sat it."));
    EXPECT_EQ(app->title_label, std::nullopt) << "refused, yet started";
    EXPECT_TRUE(started.empty());
    const std::string line = name_asked ? children().at(3) : children().back();
    EXPECT_EQ(text(line), "Ada has sat it.");

    press("Start Quiz and Your Timer");  // asked again, and admitted
    EXPECT_EQ(asked.size(), 2u);
    std::exchange(pending, nullptr)(std::nullopt);
    EXPECT_EQ(shown_question_number(), "Question 1");
    EXPECT_EQ(started, std::vector<std::string>{typed});
    app.reset();
    for (const auto& child : children()) tk.call("destroy", child);
  }
}

// With the answer keys, Return in the name field starts the exam, as the
// start button does.
TEST_F(QuizHooksTest, ReturnInTheNameFieldStarts) {
  std::vector<std::string> started;
  QuizHooks hooks;
  hooks.ask_candidate_name = true;
  hooks.answer_keys = true;
  hooks.started = [&](const std::string& name) { started.push_back(name); };
  start_with(std::move(hooks));
  const std::string name = entry();
  tk.call(name, "insert", 0, "Ada");
  tk.call("focus", "-force", name);
  tk.call("update");
  tk.call("event", "generate", name, "<Return>");
  tk.call("update");
  EXPECT_EQ(started, std::vector<std::string>{"Ada"});
  EXPECT_EQ(shown_question_number(), "Question 1");
}

// A kiosk makes a quiz per candidate in one interpreter: each leaves no
// command behind that would call into it once it is gone.
TEST_F(QuizHooksTest, AQuizLeavesNoCommandBehind) {
  SilentListener listener;
  const std::string before = eval("info", "commands", "quiz_cmd*");
  for (int candidate = 0; candidate < 3; ++candidate) {
    QuizHooks hooks;
    hooks.answer_keys = true;
    hooks.review_before_submit = true;
    hooks.listener = &listener;
    hooks.next_candidate = [] {};
    hooks.finished = [](const QuizApp&) -> std::optional<std::string> { return "Kept."; };
    start_with(std::move(hooks));
    press("Start Quiz and Your Timer");
    for (int i = 0; i < 30; ++i) press("Confirm");
    app.reset();
    EXPECT_EQ(eval("info", "commands", "quiz_cmd*"), before) << "candidate " << candidate;
  }
}
