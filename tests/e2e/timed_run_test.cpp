// The built binary with a time limit of one minute, left alone: the exam
// ends by itself, as though the last question had been confirmed.
#include <cstdio>

#include "command_output.h"
#include "e2e/user_run.h"
#include "records/store.h"
#include "records/store_fixture.h"

namespace {

// The window's title as the window manager shows it (_NET_WM_NAME, UTF-8).
std::string title_of(Window window) {
  std::string title = command_output("xdotool getwindowname " + std::to_string(window));
  if (!title.empty() && title.back() == '\n') title.pop_back();
  return title;
}

}  // namespace

TEST_F(UserRun, AOneMinuteLimitEndsTheExamByItself) {
  FreshStore fresh(FreshStore::Kind::kSqlite);
  const std::vector<std::string> env = {"XDG_STATE_HOME=" + fresh.folder().string() + "/state"};
  QuizHooks twin_hooks;
  twin_hooks.intro = run_intro(
      "This exam has 30 questions.\nYou have 1 minute from Start.\nNo certificate is written.\n"
      "Candidate: Ada\n",
      true);
  start(QuizProcess::Stdout::Capture,
        {"--time-limit", "1", "--record", fresh.target(), "--candidate", "Ada"},
        std::move(twin_hooks), env);
  save_screenshot(window, QUIZ_ARTIFACTS, "timed-intro");
  press("Start the exam and the timer");
  choose(bank[0].answer);
  press("Confirm");
  const auto started = std::chrono::steady_clock::now();

  // The time left is in the title (the last five minutes marked), and the
  // screens are the twin's, which has no countdown.
  const std::string counting = title_of(window);
  EXPECT_TRUE(counting.starts_with("Multiple Choice Quiz \u2014 \u26a0 ") &&
              counting.ends_with(" LEFT"))
      << counting;
  save_screenshot(window, QUIZ_ARTIFACTS, "timed-question");

  // Left alone, the window comes back to the program's own title with the
  // result screen, within the minute and some seconds.
  while (title_of(window) != kTitle &&
         std::chrono::steady_clock::now() - started < std::chrono::seconds(75)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  ASSERT_EQ(title_of(window), kTitle) << "the exam did not end by itself";
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(50));
  twin->time_up();
  expect_same_screen("after the time ran out");
  save_screenshot(window, QUIZ_ARTIFACTS, "timed-result");

  EXPECT_EQ(close_window(), 0);
  EXPECT_EQ(quiz->read_stdout(), expected_listing(bank)) << "one result screen, one listing";
  const auto store = open_store(fresh.target(), StoreAccess::kRead);
  const auto kept = store->attempts();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].ended_by, "time");
  EXPECT_EQ(kept[0].score, 1);
}

// The exam's clock is the monotonic one: with the wall clock running sixty
// times too fast (libfaketime, the monotonic clock left alone), a
// one-minute exam is still on after seconds.
TEST_F(UserRun, TheTimeLimitIsCountedOnTheMonotonicClock) {
  const char* faketime = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
  ASSERT_EQ(access(faketime, R_OK), 0) << "make test installs faketime";
  QuizHooks twin_hooks;
  twin_hooks.intro = run_intro(
      "This exam has 30 questions.\nYou have 1 minute from Start.\nNo certificate is written.\n",
      true);
  start(
      QuizProcess::Stdout::Capture, {"--time-limit", "1"}, std::move(twin_hooks),
      {std::string("LD_PRELOAD=") + faketime, "FAKETIME=+0 x60", "FAKETIME_DONT_FAKE_MONOTONIC=1"});
  press("Start the exam and the timer");
  std::this_thread::sleep_for(std::chrono::seconds(4));  // four wall-clock minutes
  const std::string counting = title_of(window);
  EXPECT_TRUE(counting.ends_with(" LEFT")) << "the exam ended early: " << counting;
  EXPECT_EQ(close_window(), 0);
}
