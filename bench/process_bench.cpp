// The whole process, ours against `wish` running the same screens from
// floor.tcl: the time from start to the main window being mapped (MapNotify),
// and the peak resident memory of a whole scripted run. Medians of 11 runs
// (--runs=N to change), ours and the floor taking turns. Start-up with
// --record is set beside start-up without it (the floor of that case), and
// so are start-up with --bank on the built-in bank written out as JSON and
// start-up with --shuffle both.
#include <X11/Xlib.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_common.h"
#include "e2e/x11.h"
#include "questions/bank_file.h"

extern char** environ;

namespace {

pid_t spawn(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    std::perror(argv[0]);
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Milliseconds from spawning the command to its first top-level window being
// mapped; then closes that window and waits for the process.
double startup_ms(Display* display, const std::vector<std::string>& command) {
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, True);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = spawn(command);
  XEvent event;
  do {
    XNextEvent(display, &event);
  } while (event.type != MapNotify || event.xmap.event != root);
  const auto mapped = std::chrono::steady_clock::now();
  request_close(display, event.xmap.window);
  waitpid(pid, nullptr, 0);
  XSelectInput(display, root, NoEventMask);
  return std::chrono::duration<double, std::milli>(mapped - start).count();
}

// Peak resident memory in KiB of a command that runs to its end by itself.
long peak_kib(const std::vector<std::string>& command) {
  const pid_t pid = spawn(command);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "process_bench: %s failed\n", command.front().c_str());
    std::exit(1);
  }
  return usage.ru_maxrss;
}

void run_to_end(const std::vector<std::string>& command) {
  int status = 0;
  waitpid(spawn(command), &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "process_bench: %s failed\n", command.front().c_str());
    std::exit(1);
  }
}

template <class T>
T median(std::vector<T> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 11;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.starts_with("--runs=")) {
      runs = std::stoi(arg.substr(7));
    } else {
      paths.push_back(arg);
    }
  }
  const std::string quiz = paths.size() > 0 ? paths[0] : "build/quiz";
  const std::string scripted_run = paths.size() > 1 ? paths[1] : "build/bench/quiz_scripted_run";

  // The floor's scripts, with the bank written out as Tcl data.
  const auto dir =
      std::filesystem::temp_directory_path() / ("quiz-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  tk::find_executable(argv[0]);
  {
    tk::Interp tk("bench");
    // Written as a Tcl list, so Tcl's own quoting keeps every text intact.
    std::ofstream(dir / "questions.tcl")
        << tk::list("set", "::questions", bank_as_list(make_question_bank())).str() << "\n";
  }
  const std::string common = "source {" QUIZ_FLOOR_TCL "}\nwm geometry . 750x400\n";
  std::ofstream(dir / "intro.tcl")
      << common << "set ::questions {}\nset ::floor_out stdout\nfloor_intro\n";
  std::ofstream(dir / "run.tcl") << common << "source {" << (dir / "questions.tcl").string()
                                 << "}\nset ::floor_out [open /dev/null w]\n"
                                 << "floor_intro\nupdate\nfloor_start\nupdate idletasks\n"
                                 << "foreach q $::questions {\n  set ::$::var [lindex $q 2]\n"
                                 << "  floor_confirm\n  update idletasks\n}\nupdate\nexit 0\n";

  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "process_bench: cannot open the display\n");
    return 1;
  }
  // Start-up when attempts are kept: the target is checked (and the spool
  // looked at) before the window opens.
  const std::string sqlite_store = (dir / "results.sqlite").string();
  const bool postgres = std::getenv("PGPORT") != nullptr;
  const std::string postgres_store = "dbname=postgres";
  const std::string bank_json = (dir / "built-in.json").string();
  std::ofstream(bank_json) << write_bank(make_question_bank(), BankFormat::json);
  run_to_end({quiz, "--init-store", sqlite_store});
  if (postgres) run_to_end({quiz, "--init-store", postgres_store});

  std::vector<double> ours_start, floor_start, sqlite_start, postgres_start, bank_start,
      shuffled_start;
  std::vector<long> ours_peak, floor_peak;
  for (int run = 0; run < runs; ++run) {
    ours_start.push_back(startup_ms(display, {quiz}));
    floor_start.push_back(startup_ms(display, {"wish", (dir / "intro.tcl").string()}));
    sqlite_start.push_back(
        startup_ms(display, {quiz, "--record", sqlite_store, "--candidate", "bench"}));
    if (postgres) {
      postgres_start.push_back(
          startup_ms(display, {quiz, "--record", postgres_store, "--candidate", "bench"}));
    }
    bank_start.push_back(startup_ms(display, {quiz, "--bank", bank_json}));
    shuffled_start.push_back(startup_ms(display, {quiz, "--shuffle", "both"}));
    ours_peak.push_back(peak_kib({scripted_run}));
    floor_peak.push_back(peak_kib({"wish", (dir / "run.tcl").string()}));
  }
  XCloseDisplay(display);
  std::filesystem::remove_all(dir);

  std::printf("%-28s %12s %12s %10s\n",
              ("whole process, median of " + std::to_string(runs)).c_str(), "ours", "floor",
              "ours/floor");
  std::printf("%-28s %12.1f %12.1f %10.3f\n", "start-up to map (ms)", median(ours_start),
              median(floor_start), median(ours_start) / median(floor_start));
  std::printf("%-28s %12.1f %12.1f %10.3f\n", "start-up, --record SQLite", median(sqlite_start),
              median(ours_start), median(sqlite_start) / median(ours_start));
  if (postgres) {
    std::printf("%-28s %12.1f %12.1f %10.3f\n", "start-up, --record PostgreSQL",
                median(postgres_start), median(ours_start),
                median(postgres_start) / median(ours_start));
  }
  std::printf("%-28s %12.1f %12.1f %10.3f\n", "start-up, --bank JSON", median(bank_start),
              median(ours_start), median(bank_start) / median(ours_start));
  std::printf("%-28s %12.1f %12.1f %10.3f\n", "start-up, --shuffle both", median(shuffled_start),
              median(ours_start), median(shuffled_start) / median(ours_start));
  std::printf("%-28s %12ld %12ld %10.3f\n", "peak resident (KiB)", median(ours_peak),
              median(floor_peak),
              static_cast<double>(median(ours_peak)) / static_cast<double>(median(floor_peak)));
  return 0;
}
