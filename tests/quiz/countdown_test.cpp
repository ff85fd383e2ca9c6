// The time limit, on a clock the test moves: no test waits minutes.
#include "quiz/countdown.h"

#include <gtest/gtest.h>

#include "exam/exam_timer.h"
#include "quiz_fixture.h"

namespace {

using namespace std::chrono_literals;

// A monotonic clock that moves only when told.
struct FakeClock {
  ExamTimer::Clock::time_point now{std::chrono::hours(1000)};
  ExamTimer::Now reader() {
    return [this] { return now; };
  }
};

}  // namespace

TEST(ExamTimer, CountsDownInWholeSecondsRoundedUp) {
  FakeClock clock;
  ExamTimer timer(40min, clock.reader());
  EXPECT_EQ(timer.remaining(), 40min) << "not started";
  timer.start();
  EXPECT_EQ(timer.remaining(), 40min);
  clock.now += 1ms;
  EXPECT_EQ(timer.remaining(), 40min) << "39:59.999 shows as 40:00";
  EXPECT_EQ(timer.until_next_second(), 999ms);
  clock.now += 999ms;
  EXPECT_EQ(timer.remaining(), 39min + 59s);
  EXPECT_EQ(timer.until_next_second(), 1000ms);
  clock.now += 40min;
  EXPECT_EQ(timer.remaining(), 0s);
  EXPECT_TRUE(timer.expired());
}

// A sitting taken up again counts on from the time it had used, and the
// time it uses is what the clock moved, never more than the limit.
TEST(ExamTimer, AResumedSittingCountsOnFromTheTimeUsed) {
  FakeClock clock;
  ExamTimer timer(40min, clock.reader());
  EXPECT_EQ(timer.used(), 0ms) << "not started";
  timer.start(25min + 500ms);
  EXPECT_EQ(timer.remaining(), 14min + 60s) << "14:59.5 shows as 15:00";
  clock.now += 4min;
  EXPECT_EQ(timer.used(), 29min + 500ms);
  EXPECT_EQ(timer.remaining(), 10min + 60s);
  clock.now += 1h;
  EXPECT_EQ(timer.used(), 40min);
  EXPECT_TRUE(timer.expired());
  ExamTimer over(40min, clock.reader());
  over.start(2h);
  EXPECT_TRUE(over.expired()) << "used up before the crash";
}

TEST(ExamTimer, TitleShowsTheTimeLeftAndTheLastFiveMinutesStandOut) {
  const struct {
    std::chrono::seconds left;
    const char* title;
  } cases[] = {
      {40min, "Multiple Choice Quiz \u2014 40:00 left"},
      {39min + 58s, "Multiple Choice Quiz \u2014 39:58 left"},
      {5min + 1s, "Multiple Choice Quiz \u2014 5:01 left"},
      {5min, "Multiple Choice Quiz \u2014 \u26a0 5:00 LEFT"},
      {9s, "Multiple Choice Quiz \u2014 \u26a0 0:09 LEFT"},
      {60min, "Multiple Choice Quiz \u2014 1:00:00 left"},
      {59min + 59s, "Multiple Choice Quiz \u2014 59:59 left"},
      {600min, "Multiple Choice Quiz \u2014 10:00:00 left"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExamTimer::title(c.left), c.title);
}

class CountdownTest : public QuizTest {
 protected:
  // The app wired as the program wires it: Start starts the countdown, the
  // result screen stops it, and the time up ends the exam.
  void start_timed(int minutes, bool exam_screens = false) {
    bank = make_question_bank();
    QuizHooks hooks;
    hooks.choice_is_answer = exam_screens;
    hooks.review_before_submit = exam_screens;
    if (exam_screens) hooks.listener = &heard;
    hooks.started = [this](const std::string&) { countdown->start(); };
    hooks.finished = [this](const QuizApp&) -> std::optional<std::string> {
      ended_by_time = countdown->expired();
      countdown->stop();
      return std::nullopt;
    };
    app.emplace(tk, ".", bank, devnull(), std::move(hooks));
    std::function<void(std::chrono::seconds)> shown;
    if (exam_screens) shown = [this](std::chrono::seconds left) { app->show_time_left(left); };
    countdown.emplace(
        tk, ".", ExamTimer(std::chrono::minutes(minutes), clock.reader()),
        [this] { app->time_up(); }, kStandardTitle, std::move(shown));
  }
  void TearDown() override {
    countdown.reset();
    app.reset();
  }

  std::string title() { return eval("wm", "title", "."); }

  // Told only of the time running out.
  struct Warnings : SilentListener {
    void time_running_out(int minutes) override { warned.push_back(minutes); }
    std::vector<int> warned;
  } heard;
  FakeClock clock;
  std::optional<Countdown> countdown;
  std::optional<bool> ended_by_time;
};

TEST_F(CountdownTest, StartStartsTheCountdownAndTheIntroTakesNoTime) {
  for (const int minutes : {1, 40, 90}) {
    start_timed(minutes);
    EXPECT_EQ(title(), "Multiple Choice Quiz") << "no countdown before Start";
    clock.now += 10min;  // waiting on the intro takes no time from the exam
    press("Start Quiz and Your Timer");
    EXPECT_EQ(title(), ExamTimer::title(std::chrono::minutes(minutes)));
    TearDown();
    for (const auto& child : children()) tk.call("destroy", child);
  }
}

TEST_F(CountdownTest, TicksComeByThemselvesOnTheEventLoop) {
  start_timed(40);
  press("Start Quiz and Your Timer");
  clock.now += 1s;
  tk.call("after", 1100);  // the next tick is due a second after Start
  update();
  EXPECT_EQ(title(), "Multiple Choice Quiz \u2014 39:59 left");
}

TEST_F(CountdownTest, AtZeroTheExamEndsAsOnTheLastConfirm) {
  start_timed(40);
  press("Start Quiz and Your Timer");
  choose(bank[0].answer);
  press("Confirm");
  choose(bank[1].options[0]);  // chosen but never confirmed
  clock.now += 35min + 1s;
  countdown->tick();
  EXPECT_EQ(title(), "Multiple Choice Quiz \u2014 \u26a0 4:59 LEFT");
  EXPECT_EQ(shown_question_number(), "Question 2");

  clock.now += 4min + 59s;
  countdown->tick();
  EXPECT_EQ(app->current_question_index(), 30);
  EXPECT_EQ(text(children().at(0)), "Your Test Score is");
  EXPECT_EQ(text(children().at(2)), "Results: You scored 1 out of 30.");
  EXPECT_EQ(recorded().size(), 1u) << "what was not confirmed has no answer";
  EXPECT_EQ(ended_by_time, true);
  EXPECT_EQ(title(), "Multiple Choice Quiz");
}

TEST_F(CountdownTest, NothingFiresIntoADeadScreen) {
  // Ended by the last Confirm: the countdown stops with the result screen.
  start_timed(1);
  press("Start Quiz and Your Timer");
  for (int i = 0; i < 30; ++i) press("Confirm");
  EXPECT_EQ(ended_by_time, false);
  EXPECT_EQ(title(), "Multiple Choice Quiz");
  clock.now += 2min;
  countdown->tick();  // a stray tick changes nothing
  EXPECT_EQ(title(), "Multiple Choice Quiz");

  // The app and its countdown destroyed while a tick waits: the event loop
  // runs on with nothing left to call (the sanitizer build watches this).
  TearDown();
  start_timed(1);
  press("Start Quiz and Your Timer");
  TearDown();
  tk.call("after", 1100);
  update();
}

// The exam screens show the time under the title, in the warning colour
// from five minutes left, warn at five minutes and at one, and say on the
// result screen that the time ended the exam.
TEST_F(CountdownTest, TheExamScreensShowTheTimeAndSayWhenItRanOut) {
  start_timed(10, true);
  press("Start Quiz and Your Timer");
  // The time label's text and colour.
  const auto shown = [&]() -> std::pair<std::string, std::string> {
    for (const auto& child : children()) {
      if (widget_class(child) == "Label" && text(child).starts_with("Time left: ")) {
        return {text(child), cget(child, "-fg")};
      }
    }
    return {};
  };
  EXPECT_EQ(shown().first, "Time left: 10:00");
  press("Next");  // on every question
  EXPECT_EQ(shown(), (std::pair<std::string, std::string>("Time left: 10:00", "navy")));
  const struct {
    std::chrono::seconds later;
    const char* text;
    const char* colour;
    std::vector<int> warned;
  } steps[] = {{4min + 59s, "Time left: 5:01", "navy", {}},
               {1s, "Time left: 5:00", "#B00000", {5}},
               {3min + 59s, "Time left: 1:01", "#B00000", {5}},
               {1s, "Time left: 1:00", "#B00000", {5, 1}}};
  for (const auto& step : steps) {
    clock.now += step.later;
    countdown->tick();
    EXPECT_EQ(shown(), (std::pair<std::string, std::string>(step.text, step.colour)));
    EXPECT_EQ(heard.warned, step.warned) << step.text;
  }
  clock.now += 1min;
  countdown->tick();
  EXPECT_TRUE(find("Label", "-text", "Time is up: your answers were submitted."));
  EXPECT_EQ(heard.warned, (std::vector<int>{5, 1})) << "nothing at zero";
}
