// A kiosk desk as a hostile candidate meets it, on a display of its own with
// a real window manager (openbox) and another program that logs every key
// and click it gets: only the exam gets them, nothing can be pasted in, the
// close request does nothing, the next candidate finds nothing of the last,
// and only the invigilator's code ends it. Without a window manager, the
// kiosk session starts the exam again when it is killed.
#include <gtest/gtest.h>
// After the test framework: Xlib's macros (None, Bool) would clash with it.
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "command_output.h"
#include "e2e/private_display.h"
#include "e2e/process.h"
#include "e2e/x11.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* kTitle = "Multiple Choice Quiz";
constexpr const char* kExitCode = "open sesame 42";

// Another program on the desk, stopped with the test.
class Helper {
 public:
  explicit Helper(std::vector<std::string> args) : pid_(start_quietly(std::move(args))) {}
  ~Helper() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  Helper(const Helper&) = delete;
  Helper& operator=(const Helper&) = delete;

  bool started() const { return pid_ > 0; }
  // Its exit status once it ends within timeout; nothing if it runs on.
  std::optional<int> wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
  }

 private:
  pid_t pid_ = -1;
};

bool eventually(const std::function<bool()>& holds, std::chrono::milliseconds timeout = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!holds()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

std::string file_text(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class KioskDesk : public ::testing::Test {
 protected:
  KioskDesk() {
    fs::create_directories(folder);
    std::ofstream(folder / "machine.conf")
        << "kiosk-exit-code-sha256 = " << kiosk_exit_code_sha256() << "\n";
    std::ofstream(folder / "three.gift") << "First? {=one ~two ~three}\n\n"
                                            "Second? {=four ~five ~nine}\n\n"
                                            "Third? {=six ~seven}\n";
    std::ofstream(folder / "selection.tcl")
        << "if {[catch {selection get -selection [lindex $argv 0]} text]} {\n"
           "  puts -nonewline NONE\n"
           "} else {\n"
           "  puts -nonewline \"TEXT:$text\"\n"
           "}\n"
           "exit\n";
    std::ofstream(folder / "offer.tcl") << "wm withdraw .\n"
                                           "clipboard clear\n"
                                           "clipboard append OFFERED\n"
                                           "selection own -selection PRIMARY .\n"
                                           "selection handle -selection PRIMARY . "
                                           "{apply {{offset max} {return OFFERED}}}\n";
  }
  ~KioskDesk() override { fs::remove_all(folder); }

  // The code's SHA-256 as sha256sum gives it, not as the program works it out.
  static std::string kiosk_exit_code_sha256() {
    const std::string sum =
        command_output(std::string("printf '%s' '") + kExitCode + "' | sha256sum");
    return sum.substr(0, 64);
  }

  std::vector<std::string> environment() const {
    return {"QUIZ_MACHINE_CONFIG=" + (folder / "machine.conf").string(),
            "XDG_CONFIG_HOME=" + (folder / "config").string(),
            "XDG_STATE_HOME=" + (folder / "state").string()};
  }

  std::vector<std::string> exam_args() const {
    return {"--kiosk",
            "--screens",
            "exam",
            "--bank",
            (folder / "three.gift").string(),
            "--record",
            store(),
            "--kiosk-next-after",
            "10"};
  }

  std::string store() const { return (folder / "results.sqlite").string(); }

  // What another program reads of a selection now: "TEXT:..." or NONE.
  std::string selection(const char* name) const {
    return command_output("wish8.6 " + (folder / "selection.tcl").string() + " " + name);
  }

  // Whether some program holds a grab of the keyboard and the pointer: this
  // test's own connection cannot take either.
  static bool grabbed() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    const Window root = DefaultRootWindow(display);
    const int keyboard =
        XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (keyboard == GrabSuccess) XUngrabKeyboard(display, CurrentTime);
    const int pointer = XGrabPointer(display, root, False, 0, GrabModeAsync, GrabModeAsync, None,
                                     None, CurrentTime);
    if (pointer == GrabSuccess) XUngrabPointer(display, CurrentTime);
    XCloseDisplay(display);
    return keyboard == AlreadyGrabbed && pointer == AlreadyGrabbed;
  }

  // The visible window titled so, through any window manager's frame.
  static std::string window_named(const std::string& title) {
    std::string id;
    eventually([&] {
      id = command_output("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null");
      return !id.empty();
    });
    return id.substr(0, id.find('\n'));
  }

  static void keys(const std::vector<std::string>& names) {
    std::this_thread::sleep_for(600ms);  // past the pause after a screen
    std::vector<std::string> args = {"key", "--delay", "60"};
    args.insert(args.end(), names.begin(), names.end());
    ASSERT_EQ(xdotool(args), 0);
  }

  static void click(int x, int y, int button = 1) {
    std::this_thread::sleep_for(600ms);
    ASSERT_EQ(xdotool({"mousemove", std::to_string(x), std::to_string(y), "click",
                       std::to_string(button)}),
              0);
  }

  std::string attempts() const {
    return command_output("sqlite3 " + store() +
                          " \"SELECT candidate, score, questions FROM attempts ORDER BY "
                          "finished_at\" 2>/dev/null");
  }

  fs::path folder = fs::temp_directory_path() / ("quiz-kiosk-" + std::to_string(getpid()));
  PrivateDisplay display{1024, 768, 96};
};

TEST_F(KioskDesk, OnlyTheExamGetsAKeyOrAClickUntilTheInvigilatorsCode) {
  Helper window_manager({"openbox", "--sm-disable"});
  ASSERT_TRUE(window_manager.started());
  ASSERT_TRUE(eventually([] {
    return command_output("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id") !=
           std::string::npos;
  })) << "openbox never came";
  const fs::path log = folder / "logger.log";
  Helper logger(
      {"wish8.6", fs::path(QUIZ_SOURCE_DIR "/tests/e2e/input_logger.tcl").string(), log.string()});
  ASSERT_TRUE(eventually([&] { return file_text(log) == "ready\n"; })) << "the logger never came";
  const std::string logger_window = window_named("input logger");
  ASSERT_EQ(selection("CLIPBOARD"), "TEXT:LOGGER-CLIPBOARD");
  ASSERT_EQ(selection("PRIMARY"), "TEXT:LOGGER-PRIMARY");

  QuizProcess quiz(environment(), QuizProcess::Stdout::Capture, exam_args());
  const std::string window = window_named(kTitle);
  ASSERT_FALSE(window.empty()) << quiz.read_stderr();
  ASSERT_TRUE(eventually(grabbed)) << "the kiosk never held a grab";
  EXPECT_NE(command_output("xdotool getwindowgeometry " + window).find("Geometry: 1024x768"),
            std::string::npos)
      << "not the whole screen";
  // What the other program offered before is gone.
  EXPECT_EQ(selection("CLIPBOARD"), "NONE");
  EXPECT_EQ(selection("PRIMARY"), "NONE");

  XSession x;
  const Window quiz_window = std::stoul(window);
  save_screenshot(quiz_window, QUIZ_ARTIFACTS, "kiosk-intro");
  const std::string intro = x.pixels(quiz_window);

  // Text offered while the intro shows is not pasted into the name, by any key.
  Helper offer({"wish8.6", (folder / "offer.tcl").string()});
  ASSERT_TRUE(eventually([&] { return selection("CLIPBOARD") == "TEXT:OFFERED"; }));
  keys({"ctrl+v", "shift+Insert", "Insert", "ctrl+shift+v"});
  ASSERT_EQ(xdotool({"type", "--delay", "60", "Ann"}), 0);

  // The close request does nothing.
  x.request_close(quiz_window);
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(quiz.running());
  EXPECT_EQ(window_named(kTitle), window);

  keys({"alt+Tab"});  // to the start button, as Tab: still the exam's
  keys({"Return"});   // starts; Start empties the selections again
  // The window manager is asked to bring the other program forward, and a
  // click lands where it stood: neither reaches it, and the keys after
  // still choose in the exam.
  xdotool({"windowactivate", logger_window});
  click(100, 700);
  keys({"alt+F4", "ctrl+alt+t"});
  // Made an icon by another program, the window comes back and holds the
  // grab again (the X server ended it as the window went).
  xdotool({"windowminimize", window});
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(eventually(grabbed)) << "the grab was not taken again";
  keys({"2", "Return"});  // "two": wrong
  keys({"1", "Return"});  // "four": right
  keys({"Return"});       // the third left unanswered: the review
  click(512, 732);        // Submit: asks, with a question unanswered
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(grabbed()) << "the question before submitting let the grab go";
  xdotool({"windowactivate", logger_window});
  keys({"alt+y"});  // Yes, in the dialog
  ASSERT_TRUE(eventually([&] { return attempts() == "Ann|1|3\n"; })) << attempts();
  EXPECT_EQ(selection("CLIPBOARD"), "NONE");

  // Next candidate: the intro as it first was, nothing of Ann's on it (the
  // name's cursor blinks: the same pixels come within a blink).
  std::this_thread::sleep_for(1s);
  save_screenshot(quiz_window, QUIZ_ARTIFACTS, "kiosk-result");
  click(512, 738);
  EXPECT_TRUE(eventually([&] { return x.pixels(quiz_window) == intro; }, 3s))
      << "the intro after Next candidate is not the first one";
  ASSERT_EQ(xdotool({"type", "--delay", "60", "Bea"}), 0);
  keys({"Return"});
  keys({"1", "Return"});
  keys({"1", "Return"});
  keys({"1", "Return"});
  click(512, 732);  // Submit, all answered
  ASSERT_TRUE(eventually([&] { return attempts() == "Ann|1|3\nBea|3|3\n"; })) << attempts();
  // The result returns to the intro by itself (kiosk-next-after 10).
  EXPECT_TRUE(eventually([&] { return x.pixels(quiz_window) == intro; }, 20s))
      << "the result stayed";
  EXPECT_TRUE(quiz.running());

  // A wrong code is ignored, and for a while nothing more can be tried.
  keys({"ctrl+shift+q"});
  ASSERT_EQ(xdotool({"type", "--delay", "30", "open sesame 41"}), 0);
  keys({"Return", "ctrl+shift+q"});
  ASSERT_EQ(xdotool({"type", "--delay", "30", kExitCode}), 0);
  keys({"Return"});
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(quiz.running()) << "a code typed in the pause after a wrong one ended the kiosk";
  std::this_thread::sleep_for(3s);
  keys({"ctrl+shift+q"});
  ASSERT_EQ(xdotool({"type", "--delay", "30", kExitCode}), 0);
  keys({"Return"});
  EXPECT_EQ(quiz.wait(10000), 0) << quiz.read_stderr();
  EXPECT_EQ(selection("CLIPBOARD"), "NONE");

  EXPECT_EQ(file_text(log), "ready\n") << "the other program got a key or a click";
}

// A window destroyed by another program (no close request: XDestroyWindow)
// ends the kiosk with status 1, for the session to start it again.
TEST_F(KioskDesk, AWindowDestroyedFromOutsideEndsTheKioskWithStatusOne) {
  QuizProcess quiz(environment(), QuizProcess::Stdout::Capture, {"--kiosk"});
  const std::string window = window_named(kTitle);
  ASSERT_FALSE(window.empty()) << quiz.read_stderr();
  ASSERT_TRUE(eventually(grabbed));
  ASSERT_EQ(xdotool({"windowclose", window}), 0);
  EXPECT_EQ(quiz.wait(10000), 1) << quiz.read_stderr();
}

// A desk's kiosk session: no window manager; the exam covers the screen,
// holds the grab, is started again when it is killed, and ends the session
// with the invigilator's code.
TEST_F(KioskDesk, TheSessionStartsTheExamAgainUntilTheInvigilatorsCode) {
  const fs::path session = folder / "quiz-kiosk-session";
  {
    std::ofstream out(session);
    std::string script = file_text(QUIZ_SOURCE_DIR "/packaging/quiz-kiosk-session");
    const std::string installed = "/usr/bin/quiz";
    ASSERT_NE(script.find(installed), std::string::npos);
    script.replace(script.find(installed), installed.size(), QUIZ_BINARY);
    out << script;
  }
  // env execs the shell: the helper's process is the session's.
  std::vector<std::string> session_command = {"env"};
  for (const std::string& change : environment()) session_command.push_back(change);
  session_command.insert(session_command.end(), {"sh", session.string()});
  Helper desk(session_command);
  XSession x;
  const Window first = x.find_window(kTitle);
  ASSERT_NE(first, 0u);
  ASSERT_TRUE(eventually(grabbed));
  const auto geometry = x.geometry(first);
  EXPECT_EQ(std::vector<int>({geometry.x, geometry.y, geometry.width, geometry.height}),
            std::vector<int>({0, 0, 1024, 768}));

  const std::string pid =
      command_output(std::string("pgrep -n -f -- '^") + QUIZ_BINARY + " --kiosk'");
  ASSERT_FALSE(pid.empty());
  kill(std::stoi(pid), SIGKILL);
  ASSERT_TRUE(eventually([&] { return !x.exists(first); }));
  const Window second = x.find_window(kTitle, 15000);
  ASSERT_NE(second, 0u) << "the session did not start the exam again";
  ASSERT_TRUE(eventually(grabbed));
  EXPECT_FALSE(desk.wait(0ms));

  keys({"ctrl+shift+q"});
  ASSERT_EQ(xdotool({"type", "--delay", "30", kExitCode}), 0);
  keys({"Return"});
  EXPECT_EQ(desk.wait(10s), 0) << "the session did not end";
}

}  // namespace
