// The exam read aloud and answered by keys: the built binary speaking to a
// speech service the test plays (SSIP on a Unix socket), and to none; the
// keys alone, larger; and --zoom 100 as the standard screens.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "e2e/fake_speech_server.h"
#include "e2e/process.h"
#include "e2e/user_run.h"
#include "records/store.h"
// Last: Xlib's macros (None, Status) would break the test framework's names.
#include "e2e/x11.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char* const kCancel = FakeSpeechServer::kCancel;

class ReadAloud : public ::testing::Test {
 protected:
  ReadAloud() {
    fs::create_directories(folder);
    std::ofstream(bank) << "Which colour is the sky? {=Blue ~Red ~Green}\n\n"
                           "How many legs has a cat? {~Two =Four}\n\n"
                           "Is ice cold? {T}\n";
  }
  ~ReadAloud() override {
    if (quiz && quiz->running()) {
      x.request_close(window);
      quiz->wait();
    }
    fs::remove_all(folder);
  }

  void launch(const std::vector<std::string>& env, const std::vector<std::string>& more) {
    std::vector<std::string> args = {"--read-aloud", "--bank", bank.string()};
    args.insert(args.end(), more.begin(), more.end());
    quiz = std::make_unique<QuizProcess>(env, QuizProcess::Stdout::Capture, args);
    window = x.find_window("Multiple Choice Quiz");
    ASSERT_NE(window, 0u) << quiz->read_stderr();
  }

  void keys(const std::vector<std::string>& names) {
    std::vector<std::string> args = {"key", "--window", std::to_string(window), "--delay", "60"};
    args.insert(args.end(), names.begin(), names.end());
    ASSERT_EQ(xdotool({"windowfocus", "--sync", std::to_string(window)}), 0);
    ASSERT_EQ(xdotool(args), 0);
  }

  fs::path folder = fs::temp_directory_path() / ("quiz-read-aloud-" + std::to_string(getpid()));
  fs::path bank = folder / "three.gift";
  XSession x;
  std::unique_ptr<QuizProcess> quiz;
  Window window = 0;
};

TEST_F(ReadAloud, EachScreenIsSpokenAndANewOneCutsOffTheOneBefore) {
  FakeSpeechServer server((folder / "ssip").string());
  launch({"SPEECHD_ADDRESS=" + server.address()}, {"--pass-mark", "50"});
  std::size_t heard = 0;
  // Typed keys, then what must be heard next: a CANCEL, then the screen as
  // one message, its parts line by line.
  const auto expect = [&](const std::vector<std::string>& typed,
                          const std::vector<std::string>& parts) {
    if (!typed.empty()) keys(typed);
    std::string message;
    for (const auto& part : parts) message += (message.empty() ? "" : "\n") + part;
    const auto got = server.until(message, heard);
    EXPECT_EQ(got, (std::vector<std::string>{kCancel, message}))
        << "after " << (typed.empty() ? "the start" : typed.back());
    heard += got.empty() ? 0 : got.size();
  };
  const std::vector<std::string> first = {"Question 1 of 3.", "Which colour is the sky?",
                                          "1: Blue. 2: Red. 3: Green."};
  const std::vector<std::string> second = {"Question 2 of 3.", "How many legs has a cat?",
                                           "1: Two. 2: Four."};
  const auto then = [](std::vector<std::string> texts, const std::vector<std::string>& more) {
    texts.insert(texts.end(), more.begin(), more.end());
    return texts;
  };

  // The intro spoken as it is shown: what this run is, told as it is.
  expect({}, {"Welcome to Veradune!",
              "This exam has 3 questions.\nThere is no time limit.\nThe pass mark is 50%.\n"
              "No certificate is written.\n\nPress 'Start the exam' when you are ready.",
              "Press Return to start."});
  expect({"Return"}, then(first, {"No answer confirmed yet."}));
  expect({"2"}, {"Chosen: 2: Red."});
  expect({"F6"}, {"Chosen: 2: Red."});
  expect({"Prior"}, {"This is the first question: there is no previous question."});
  expect({"Return"}, then({"Confirmed."}, then(second, {"No answer confirmed yet."})));
  expect({"Prior"}, then(first, {"Confirmed answer: 2: Red."}));
  expect({"F5"}, then(first, {"Confirmed answer: 2: Red."}));
  expect({"Next"}, then(second, {"No answer confirmed yet."}));
  expect({"2"}, {"Chosen: 2: Four."});
  expect({"Return"}, {"Confirmed.", "Question 3 of 3.", "Is ice cold?", "1: True. 2: False.",
                      "No answer confirmed yet."});
  expect({"Next"}, {"This is the last question: there is no next question."});
  expect({"Return"}, {"Confirmed.", "Your Test Score is", "33.33%",
                      "Results: You scored 1 out of 3.", "Pass mark 50%: not passed"});
  EXPECT_EQ(quiz->running(), true);
  x.request_close(window);
  EXPECT_EQ(quiz->wait(), 0);
  EXPECT_EQ(quiz->read_stderr(), "");
}

// No service, or one that never answers: one warning, and the exam goes on
// (the keys still work) without waiting on it.
TEST_F(ReadAloud, WithoutASpeechServiceTheExamGoesOnSilent) {
  FakeSpeechServer hung((folder / "hung").string(), true);
  for (const std::string& address :
       {"unix_socket:" + (folder / "nobody").string(), hung.address()}) {
    SCOPED_TRACE(address);
    const auto started = std::chrono::steady_clock::now();
    launch({"SPEECHD_ADDRESS=" + address}, {});
    EXPECT_LT(std::chrono::steady_clock::now() - started, 8s);
    const std::string intro = x.pixels(window);
    keys({"Return"});
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (x.pixels(window) == intro && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(20ms);
    }
    EXPECT_NE(x.pixels(window), intro) << "Return did not start the exam";
    x.request_close(window);
    EXPECT_EQ(quiz->wait(), 0);
    const std::string err = quiz->read_stderr();
    EXPECT_TRUE(err.starts_with("quiz: warning: the exam is not read aloud: ")) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
}

// Twice the size, and nothing but the keys: every question answered, moved
// back and forth, and the listing of the result as the mouse would give it.
TEST_F(ReadAloud, AnExamTakenByTheKeysAloneAtTwiceTheSize) {
  const std::string store = (folder / "results.sqlite").string();
  launch({"SPEECHD_ADDRESS=unix_socket:" + (folder / "nobody").string(),
          "XDG_STATE_HOME=" + (folder / "state").string()},
         {"--zoom", "200", "--record", store, "--candidate", "Ada"});
  const auto geometry = x.geometry(window);
  EXPECT_GE(geometry.width, 1000);  // 750 at the standard size; the screen may bound it
  const auto step = [&](const std::vector<std::string>& names) {
    keys(names);
    std::this_thread::sleep_for(300ms);
  };
  step({"Return"});                  // start
  step({"3", "Return"});             // question 1: Green, wrong
  step({"Next", "Prior", "Prior"});  // back to question 1, and an edge
  step({"1", "Return"});             // Blue replaces Green
  step({"2", "Return"});             // question 2: Four
  save_screenshot(window, QUIZ_ARTIFACTS, "zoom200-question-3");
  step({"2", "Return"});  // question 3: False, wrong
  save_screenshot(window, QUIZ_ARTIFACTS, "zoom200-result");
  x.request_close(window);
  EXPECT_EQ(quiz->wait(), 0);
  const std::string listing =
      "\nQ1. Which colour is the sky?\n\nQ2. How many legs has a cat?\n\nQ3. Is ice cold?\n";
  EXPECT_EQ(quiz->read_stdout(), listing + listing);  // the result screen is built twice
  const auto attempts = open_store(store, StoreAccess::kRead)->attempts();
  ASSERT_EQ(attempts.size(), 1u);
  EXPECT_EQ(attempts[0].score, 2);
  const auto answers = open_store(store, StoreAccess::kRead)->answers(attempts[0].attempt_id);
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[0].chosen, "Blue");
  EXPECT_EQ(answers[1].chosen, "Four");
  EXPECT_EQ(answers[2].chosen, "False");
}

}  // namespace

// --zoom 100 is the standard program: each screen pixel for pixel as the
// layout twin shows it.
TEST_F(UserRun, AHundredPercentZoomIsTheStandardScreen) {
  start(QuizProcess::Stdout::Capture, {"--zoom", "100"});
  press("Start Quiz and Your Timer");
  choose(bank[0].answer);
  press("Confirm");
  press("Previous");
  press("Next");
  EXPECT_EQ(close_window(), 0);
}

namespace {

// Seconds of sound in a 16-bit PCM WAV file: 20 ms windows louder than a
// whisper, whatever the header says of the data's length (a recording cut
// off may not have said).
double voiced_seconds(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  const auto u16 = [&](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) |
           static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8;
  };
  const auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0) return -1;
  unsigned channels = 0, rate = 0;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id = bytes.substr(at, 4);
    if (id == "fmt ") {
      channels = u16(at + 10);
      rate = u32(at + 12);
    } else if (id == "data" && channels > 0 && rate > 0) {
      const std::size_t window = rate / 50 * channels;
      std::size_t loud = 0;
      for (std::size_t i = at + 8; i + window * 2 <= bytes.size(); i += window * 2) {
        double energy = 0;
        for (std::size_t k = 0; k < window; ++k) {
          const double sample = static_cast<std::int16_t>(u16(i + 2 * k));
          energy += sample * sample;
        }
        if (energy / static_cast<double>(window) > 300.0 * 300.0) ++loud;
      }
      return static_cast<double>(loud) * 0.02;
    }
    at += 8 + u32(at + 4);
  }
  return -1;
}

// A command's status, quietly.
int shell(const std::string& command) {
  return std::system(("bash -c '" + command + "' >/dev/null 2>&1").c_str());
}

}  // namespace

// The real service: Debian's speech-dispatcher with espeak-ng, its sound
// going to a PulseAudio null sink that parec records. The question read out
// is heard for about as long as espeak-ng itself takes to say its texts.
TEST_F(ReadAloud, TheRealServiceSaysAQuestionForAsLongAsItTakes) {
  const fs::path run = folder / "speech";
  fs::create_directories(run / "pulse");
  const std::string env = "HOME=" + run.string() + " XDG_RUNTIME_DIR=" + run.string() +
                          " XDG_CONFIG_HOME=" + run.string() +
                          " PULSE_RUNTIME_PATH=" + (run / "pulse").string() +
                          " PULSE_SERVER=unix:" + (run / "pulse.sock").string() + " ";
  const auto stop = [&] {
    shell("kill $(cat " + (run / "parec.pid").string() + ") " + "$(cat " +
          (run / "sd.pid").string() + ") $(cat " + (run / "pa.pid").string() + ")");
  };
  if (shell("command -v pulseaudio && command -v speech-dispatcher && command -v parec && "
            "command -v espeak-ng") != 0) {
    GTEST_SKIP() << "pulseaudio, speech-dispatcher, parec or espeak-ng is not installed";
  }
  shell(env +
        "pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no "
        "--load=\"module-null-sink sink_name=quiz_null\" "
        "--load=\"module-native-protocol-unix auth-anonymous=1 socket=" +
        (run / "pulse.sock").string() + "\" & echo $! > " + (run / "pa.pid").string());
  bool up = false;
  for (int i = 0; i < 50 && !up; ++i, std::this_thread::sleep_for(100ms)) {
    up = shell(env + "pactl info") == 0;
  }
  if (!up) {
    stop();
    GTEST_SKIP() << "PulseAudio would not start here";
  }
  const fs::path socket = run / "ssip.sock";
  shell(env + "speech-dispatcher -s -t 0 -c unix_socket -S " + socket.string() + " -L " +
        run.string() + " & echo $! > " + (run / "sd.pid").string());
  for (int i = 0; i < 50 && !fs::exists(socket); ++i) std::this_thread::sleep_for(100ms);
  if (!fs::exists(socket)) {
    stop();
    GTEST_SKIP() << "speech-dispatcher would not start here";
  }

  std::ofstream(bank, std::ios::trunc) << "Is ice cold? {T}\n";
  launch({"SPEECHD_ADDRESS=unix_socket:" + socket.string()}, {});
  const fs::path recording = run / "question.wav";
  shell(env + "parec -d quiz_null.monitor --file-format=wav " + recording.string() +
        " & echo $! > " + (run / "parec.pid").string());
  std::this_thread::sleep_for(500ms);
  keys({"Return"});  // cuts the intro off; the question is read
  std::this_thread::sleep_for(9s);
  stop();
  std::this_thread::sleep_for(300ms);

  const fs::path said = run / "espeak.wav";
  ASSERT_EQ(shell("espeak-ng -w " + said.string() +
                  " \"Question 1 of 1. Is ice cold? 1: True. 2: False. No answer confirmed yet.\""),
            0);
  const double heard = voiced_seconds(recording);
  const double expected = voiced_seconds(said);
  ASSERT_GT(expected, 1.0);
  EXPECT_GT(heard, 0.6 * expected) << "heard " << heard << " s of " << expected << " s";
  EXPECT_LT(heard, 1.6 * expected) << "heard " << heard << " s of " << expected << " s";
  EXPECT_EQ(quiz->read_stderr(), "");
}
