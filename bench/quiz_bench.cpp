// Our screens against the same screens made by Tk's own scripting (the
// floor), in one process, one interpreter, on the same X server. Every case
// brings geometry up to date with `update idletasks`. After the runs, a table
// of ratios ours/floor.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string_view>

#include "bench_common.h"
#include "e2e/fake_speech_server.h"
#include "exam/order.h"
#include "quiz/countdown.h"
#include "quiz/quiz_app.h"
#include "speech/read_aloud.h"
#include "speech/speech_client.h"

namespace {

struct Session {
  Session() {
    tk.call("wm", "geometry", ".", "750x400");
    load_floor(tk, bank, std::string(tk.call("open", "/dev/null", "w").str()));
    tk.call("update");
  }
  ~Session() { close(null_fd); }
  tk::Interp tk{"quiz"};
  QuestionBank bank = make_question_bank();
  int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
};

Session& session() {
  static Session s;
  return s;
}

void update_idletasks(tk::Interp& tk) {
  tk.call("update", "idletasks");
}

void clear(tk::Interp& tk) {
  tk.call("floor_clear");
}

void Ours_IntroScreen(benchmark::State& state) {
  auto& s = session();
  for (auto _ : state) {
    QuizApp app(s.tk, ".", s.bank, s.null_fd);
    update_idletasks(s.tk);
    app.clear_screen();
  }
}

void Floor_IntroScreen(benchmark::State& state) {
  auto& s = session();
  for (auto _ : state) {
    s.tk.call("floor_intro");
    update_idletasks(s.tk);
    clear(s.tk);
  }
}

// Question screens, one after another, cycling through the bank's 30.
void question_screens(benchmark::State& state, std::span<const Question> questions,
                      QuizHooks hooks = {}) {
  auto& s = session();
  QuizApp app(s.tk, ".", questions, s.null_fd, std::move(hooks));
  app.start_quiz();
  int position = 0;
  for (auto _ : state) {
    app.move_to(position++ % 30);
    app.display_question();
    update_idletasks(s.tk);
  }
  app.clear_screen();
}

void Ours_QuestionScreen(benchmark::State& state) {
  question_screens(state, session().bank);
}

// Read aloud: each question screen also goes to the speech service (here a
// server speaking its protocol on a Unix socket, as the tests play it),
// beside the same screens silent.
void Ours_ReadAloudQuestionScreen(benchmark::State& state) {
  auto& s = session();
  char folder[] = "/tmp/quiz-bench-speech-XXXXXX";
  if (mkdtemp(folder) == nullptr) return state.SkipWithError("no temporary folder");
  {
    FakeSpeechServer server(std::string(folder) + "/ssip");
    setenv("SPEECHD_ADDRESS", server.address().c_str(), 1);
    speech::Speaker speaker;
    ReadAloud read_aloud(speaker);
    QuizHooks hooks;
    hooks.listener = &read_aloud;
    hooks.answer_keys = true;
    question_screens(state, s.bank, std::move(hooks));
  }
  rmdir(folder);
}

void Floor_ReadAloudQuestionScreen(benchmark::State& state) {
  Ours_QuestionScreen(state);
}

// Shuffled: the order drawn at start (questions and options) and the intro,
// beside the plain intro; then question screens of the shuffled bank, beside
// the plain ones. The floor of both is our own unshuffled exam.
void Ours_ShuffledStart(benchmark::State& state) {
  auto& s = session();
  for (auto _ : state) {
    const ShownOrder order = make_order(s.bank, Shuffle::kBoth, std::nullopt, random_seed());
    const std::vector<Question> shown = questions_as_shown(s.bank, order);
    QuizApp app(s.tk, ".", shown, s.null_fd);
    update_idletasks(s.tk);
    app.clear_screen();
  }
}

void Floor_ShuffledStart(benchmark::State& state) {
  Ours_IntroScreen(state);
}

void Ours_ShuffledQuestionScreen(benchmark::State& state) {
  auto& s = session();
  question_screens(
      state, questions_as_shown(s.bank, make_order(s.bank, Shuffle::kBoth, std::nullopt, 1215)));
}

void Floor_ShuffledQuestionScreen(benchmark::State& state) {
  Ours_QuestionScreen(state);
}

void Floor_QuestionScreen(benchmark::State& state) {
  auto& s = session();
  s.tk.call("floor_intro");
  s.tk.call("floor_start");
  int position = 0;
  for (auto _ : state) {
    s.tk.call("set", "::index", position++ % 30);
    s.tk.call("floor_question");
    update_idletasks(s.tk);
  }
  clear(s.tk);
}

void Ours_ConfirmLastQuestion(benchmark::State& state) {
  auto& s = session();
  QuizApp app(s.tk, ".", s.bank, s.null_fd);
  app.start_quiz();
  for (auto _ : state) {
    state.PauseTiming();
    app.move_to(29);
    app.display_question();
    update_idletasks(s.tk);
    state.ResumeTiming();
    app.check_answer();
    update_idletasks(s.tk);
  }
  app.clear_screen();
}

void Floor_ConfirmLastQuestion(benchmark::State& state) {
  auto& s = session();
  s.tk.call("floor_intro");
  s.tk.call("floor_start");
  for (auto _ : state) {
    state.PauseTiming();
    s.tk.call("set", "::index", 29);
    s.tk.call("floor_question");
    update_idletasks(s.tk);
    state.ResumeTiming();
    s.tk.call("floor_confirm");
    update_idletasks(s.tk);
  }
  clear(s.tk);
}

void Ours_WholeRun(benchmark::State& state) {
  auto& s = session();
  for (auto _ : state) {
    QuizApp app(s.tk, ".", s.bank, s.null_fd);
    update_idletasks(s.tk);
    app.start_quiz();
    update_idletasks(s.tk);
    for (const auto& question : s.bank) {
      s.tk.set_var(*app.var(), question.answer);
      app.check_answer();
      update_idletasks(s.tk);
    }
    app.clear_screen();
  }
}

void Floor_WholeRun(benchmark::State& state) {
  auto& s = session();
  for (auto _ : state) {
    s.tk.call("floor_whole_run");
    clear(s.tk);
  }
}

struct Case {
  const char* name;
  void (*function)(benchmark::State&);
  benchmark::TimeUnit unit;
};
// One second of a time limit: the title shows the time left, the next tick
// is scheduled. The clock moves a second forth and back in turn, so the
// title changes every time and the time is never up.
void Ours_CountdownTick(benchmark::State& state) {
  auto& s = session();
  ExamTimer::Clock::time_point now{std::chrono::hours(1000)};
  Countdown countdown(s.tk, ".", ExamTimer(std::chrono::minutes(600), [&now] { return now; }),
                      [] {});
  countdown.start();
  bool forth = true;
  for (auto _ : state) {
    now += forth ? std::chrono::seconds(1) : std::chrono::seconds(-1);
    forth = !forth;
    countdown.tick();
  }
  countdown.stop();
}

void Floor_CountdownTick(benchmark::State& state) {
  auto& s = session();
  int left = 600 * 60;
  bool forth = true;
  for (auto _ : state) {
    left += forth ? -1 : 1;
    forth = !forth;
    s.tk.call("floor_tick", left);
  }
  s.tk.call("after", "cancel", s.tk.call("set", "::floor_next_tick"));
  s.tk.call("wm", "title", ".", "Multiple Choice Quiz");
}

const Case kCases[] = {
    {"Ours_IntroScreen", Ours_IntroScreen, benchmark::kMicrosecond},
    {"Floor_IntroScreen", Floor_IntroScreen, benchmark::kMicrosecond},
    {"Ours_QuestionScreen", Ours_QuestionScreen, benchmark::kMicrosecond},
    {"Floor_QuestionScreen", Floor_QuestionScreen, benchmark::kMicrosecond},
    {"Ours_ReadAloudQuestionScreen", Ours_ReadAloudQuestionScreen, benchmark::kMicrosecond},
    {"Floor_ReadAloudQuestionScreen", Floor_ReadAloudQuestionScreen, benchmark::kMicrosecond},
    {"Ours_ShuffledStart", Ours_ShuffledStart, benchmark::kMicrosecond},
    {"Floor_ShuffledStart", Floor_ShuffledStart, benchmark::kMicrosecond},
    {"Ours_ShuffledQuestionScreen", Ours_ShuffledQuestionScreen, benchmark::kMicrosecond},
    {"Floor_ShuffledQuestionScreen", Floor_ShuffledQuestionScreen, benchmark::kMicrosecond},
    {"Ours_ConfirmLastQuestion", Ours_ConfirmLastQuestion, benchmark::kMillisecond},
    {"Floor_ConfirmLastQuestion", Floor_ConfirmLastQuestion, benchmark::kMillisecond},
    {"Ours_WholeRun", Ours_WholeRun, benchmark::kMillisecond},
    {"Floor_WholeRun", Floor_WholeRun, benchmark::kMillisecond},
    {"Ours_CountdownTick", Ours_CountdownTick, benchmark::kMicrosecond},
    {"Floor_CountdownTick", Floor_CountdownTick, benchmark::kMicrosecond},
};

// The console report, and the times kept for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // With repetitions the median stands for the case; otherwise the one run.
    for (const auto& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type != Run::RT_Iteration && !median) continue;
      const std::string name = run.run_name.function_name;
      if (median || !medians_.contains(name)) {
        times_[name] = run.GetAdjustedCPUTime();
        wall_[name] = run.GetAdjustedRealTime();
      }
      if (median) medians_.insert(name);
    }
  }
  void PrintRatios() const {
    std::printf("\n%-22s %14s %14s\n", "case", "ours/floor", "(cpu time)");
    for (const auto& [name, ours] : wall_) {
      if (!name.starts_with("Ours_")) continue;
      const std::string floor = "Floor_" + name.substr(5);
      if (!wall_.contains(floor)) continue;
      std::printf("%-22s %14.3f %14.3f\n", name.substr(5).c_str(), ours / wall_.at(floor),
                  times_.at(name) / times_.at(floor));
    }
  }

 private:
  std::map<std::string, double> times_;
  std::map<std::string, double> wall_;
  std::set<std::string> medians_;
};

}  // namespace

// --iterations=N fixes every case's iteration count, so that instruction
// counts (valgrind --tool=callgrind) of ours and of the floor compare.
int main(int argc, char** argv) {
  tk::find_executable(argv[0]);
  long iterations = 0;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with("--iterations=")) {
      iterations = std::stol(std::string(arg.substr(13)));
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  for (const auto& c : kCases) {
    auto* benchmark = benchmark::RegisterBenchmark(c.name, c.function)->Unit(c.unit);
    if (iterations > 0) benchmark->Iterations(iterations);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  session();  // the interpreter and the floor's procedures, outside every measurement
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
