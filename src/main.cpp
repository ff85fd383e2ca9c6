#include <fcntl.h>
#include <sys/stat.h>
#include <tk.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <future>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "certificate/certificate_client.h"
#include "exam/config_file.h"
#include "exam/options.h"
#include "exam/sitting.h"
#include "exam/sitting_journal.h"
#include "questions/bank_file.h"
#include "questions/question_bank.h"
#include "quiz/countdown.h"
#include "quiz/display_scale.h"
#include "quiz/option_database.h"
#include "quiz/quiz_app.h"
#include "quiz/window_icon.h"
#include "records/attempt_json.h"
#include "records/records_client.h"
#include "speech/read_aloud.h"
#include "speech/speech_client.h"
#include "text/control_characters.h"
#include "tk/interp.h"

namespace {

constexpr const char* kVersion = "1.0.0";

// Error messages go out on one line whatever the toolkit put in them, and
// a control character from a bank, a path or a library (an escape sequence
// that would retitle or reprogram the terminal) is shown escaped.
std::string shown_on_one_line(std::string_view text) {
  return escape_controls(one_line(text), false);
}

void print_error(const std::string& message) {
  std::fprintf(stderr, "quiz: %s\n", shown_on_one_line(message).c_str());
}

// Whether the program was started with standard output closed.
bool stdout_closed = false;

// A file opened later must never get the number of a closed standard stream:
// the store would become "standard output", and an export would be written
// into it. Closed ones are opened on /dev/null, in order, so each gets its own.
void fill_closed_standard_streams() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == STDOUT_FILENO) stdout_closed = true;
    // Lowest number first: this open takes fd itself.
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    static_cast<void>(opened);
  }
}

// Writes what a task produced to standard output, and closes it. A write or
// close that fails (a full disk, a closed pipe) is one line and status 1, so
// an export cut short never passes for a whole one.
// A task's output may come in pieces (an export, as the store is read): the
// first piece that cannot be written stops it.
int write_out_stream(
    const std::function<bool(const std::function<bool(std::string_view)>&)>& task) {
  if (stdout_closed) {
    print_error("cannot write standard output: it is closed");
    return 1;
  }
  int write_errno = 0;
  const bool written = task([&](std::string_view piece) {
    errno = 0;
    if (std::fwrite(piece.data(), 1, piece.size(), stdout) == piece.size()) return true;
    write_errno = errno;
    return false;
  });
  errno = 0;
  const bool flushed = written && std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
  if (written && !flushed) write_errno = errno;
  errno = 0;
  const bool closed = std::fclose(stdout) == 0;
  if (flushed && closed) return 0;
  const int cause = !flushed ? write_errno : errno;
  print_error(std::string("cannot write standard output: ") +
              (cause != 0 ? std::strerror(cause) : "write failed"));
  return 1;
}

int write_out(const std::string& text) {
  return write_out_stream([&text](const auto& write) { return write(text); });
}

// The configuration files, the user's before the machine's.
std::vector<ConfigFile> config_files() {
  std::vector<ConfigFile> files;
  if (const auto user = user_config_path()) {
    if (auto file = read_config_file(*user)) files.push_back(std::move(*file));
  }
  if (auto file = read_config_file(machine_config_path())) files.push_back(std::move(*file));
  return files;
}

// "FILE:LINE:COLUMN: " for a place in the bank file.
std::string bank_place(const std::string& path, TextPosition at) {
  return path + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": ";
}

// The bank the exam asks: the built-in one, or a file checked whole. The
// questions of a mixed bank left out are named, one line each.
std::optional<QuestionBank> load_bank(const Options& options) {
  if (!options.bank) return make_question_bank();
  try {
    CheckedBank read =
        read_bank_file(*options.bank, {*options.bank_format, options.bank_format_from_name,
                                       options.skip_unsupported.value_or(false)});
    for (const auto& skipped : read.skipped) {
      print_error(bank_place(*options.bank, skipped.at) + "skipped: " + skipped.kind);
    }
    if (!read.skipped.empty()) {
      const std::size_t shown = read.bank.size();
      print_error(*options.bank + ": " + std::to_string(shown) +
                  (shown == 1 ? " question read, " : " questions read, ") +
                  std::to_string(read.skipped.size()) + " skipped");
    }
    return std::move(read.bank);
  } catch (const BankError& e) {
    print_error(bank_place(*options.bank, e.at()) + e.what());
    return std::nullopt;
  }
}

int init_store(const std::string& target) {
  records::init_store(target);
  return 0;
}

// Writes text to path through a file beside it, renamed over it once whole,
// so a full disk never leaves half a report under the name.
int write_file(const std::string& path, const std::string& text) {
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    print_error("cannot write " + path + ": " + std::strerror(errno));
    return 1;
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  bool written = ::fchmod(fd, 0666 & ~mask) == 0;
  for (std::size_t done = 0; written && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    written = n > 0;
    if (written) done += static_cast<std::size_t>(n);
  }
  const int cause = errno;
  written = ::close(fd) == 0 && written;
  if (written && ::rename(temporary.c_str(), path.c_str()) == 0) return 0;
  print_error("cannot write " + path + ": " + std::strerror(cause != 0 ? cause : errno));
  ::unlink(temporary.c_str());
  return 1;
}

int write_report(const Options& options, const QuestionBank& questions) {
  const bool as_json = options.output && options.output->ends_with(".json");
  const auto format = as_json ? records::ReportFormat::kJson : records::ReportFormat::kHtml;
  std::optional<std::span<const Question>> bank;
  if (options.bank) bank = questions;
  if (!options.output) {
    return write_out_stream([&](const auto& write) {
      return records::write_report(*options.report, bank, format, write);
    });
  }
  std::string report;
  records::write_report(*options.report, bank, format, [&report](std::string_view piece) {
    report += piece;
    return true;
  });
  return write_file(*options.output, report);
}

void warn(const char* warning, void* /*context*/) {
  print_error(std::string("warning: ") + warning);
}

// Keeps a finished attempt in its store or the spool; should anything on
// that way fail, the attempt goes to standard error as JSON, never nowhere.
std::optional<std::string> keep_attempt(records::Recorder& recorder, const Attempt& attempt) {
  try {
    return recorder.keep(attempt);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quiz: the result could not be kept (%s): %s\n",
                 shown_on_one_line(e.what()).c_str(), attempt_to_json(attempt).c_str());
    return std::string(records::kLostLine);
  }
}

constexpr const char* kSavingLine = "Saving your result\u2026";
constexpr int kSavingPollMs = 50;

// Keeps the attempt and writes its certificate; returns the result screen's
// line. Runs off the event loop, and touches nothing of the window.
std::optional<std::string> save_attempt(records::Recorder* recorder,
                                        const std::optional<std::string>& certificate_folder,
                                        const Attempt& attempt) {
  std::optional<std::string> note;
  if (recorder != nullptr) note = keep_attempt(*recorder, attempt);
  if (certificate_folder && attempt.passed == false) {
    const std::string line = "No certificate is written for an attempt that did not pass.";
    note = note ? *note + "\n" + line : line;
  } else if (certificate_folder) {
    // The record is kept whatever becomes of the certificate.
    try {
      certificate::write(*certificate_folder, attempt);
    } catch (const std::exception& e) {
      const std::string line = std::string("The certificate could not be written: ") + e.what();
      note = note ? *note + "\n" + line : line;
    }
  }
  return note;
}

constexpr int kProgressEveryMs = 15000;
constexpr const char* kNotKeptLine =
    "Your answers are not being kept on this desk as you go; the result is still kept at the end.";
constexpr const char* kLeaveMessage =
    "Leave the exam? You can resume it when the program starts again.";

// With --record, the sitting under way is written to the desk's journal as
// it goes: its skeleton at Start, then its progress at every Confirm and
// move and every 15 seconds. A write that fails costs nothing but a line
// under the questions: the result is kept at the end as always.
class SittingJournal {
 public:
  SittingJournal(records::Recorder& recorder, std::string bank_file)
      : recorder_(recorder), bank_file_(std::move(bank_file)) {}

  void begin(const Sitting& sitting, std::span<const Question> shown, QuizApp& app) {
    began_ = ExamTimer::Clock::now();
    used_before_ = {};
    try {
      SittingProgress p = progress(app);
      p.time_used += std::chrono::milliseconds(kProgressEveryMs);
      recorder_.begin_sitting(sitting.id(),
                              attempt_to_json(sitting.finish(Answers(shown), "abandoned")),
                              progress_to_json(p));
    } catch (const std::exception& e) {
      failed(app, e);
    }
    id_ = sitting.id();
  }

  // A sitting taken up again: its journal is there, and its time runs on.
  void resume(const std::string& id, std::chrono::milliseconds used) {
    id_ = id;
    began_ = ExamTimer::Clock::now();
    used_before_ = used;
  }

  // The time used is written as it will be at the next write (kill the
  // program, and the time left never grows); closing writes it exact.
  void write(QuizApp& app, bool closing = false) {
    if (id_.empty() || !app.in_questions()) return;
    try {
      SittingProgress p = progress(app);
      if (!closing) p.time_used += std::chrono::milliseconds(kProgressEveryMs);
      recorder_.write_progress(id_, progress_to_json(p));
    } catch (const std::exception& e) {
      failed(app, e);
    }
  }

 private:
  SittingProgress progress(const QuizApp& app) const {
    SittingProgress p;
    p.answers = app.answers().given();
    p.on_show = app.current_question_index;
    p.time_used = used_before_ + std::chrono::duration_cast<std::chrono::milliseconds>(
                                     ExamTimer::Clock::now() - began_);
    p.written_at = std::chrono::system_clock::now();
    p.bank_file = bank_file_;
    return p;
  }

  void failed(QuizApp& app, const std::exception& e) {
    if (warned_) return;
    warned_ = true;
    print_error(std::string("warning: the answers are not being kept as they are given: ") +
                e.what());
    app.show_question_note(kNotKeptLine);
  }

  records::Recorder& recorder_;
  std::string bank_file_;
  std::string id_;
  ExamTimer::Clock::time_point began_{};
  std::chrono::milliseconds used_before_{};
  bool warned_ = false;
};

// The sitting the desk's journal holds for this target, if one was left
// unfinished and can be read; one that cannot is named and left where it is.
struct LeftUnfinished {
  Attempt skeleton;
  SittingProgress progress;
};
std::optional<LeftUnfinished> left_unfinished(records::Recorder& recorder) {
  try {
    const auto found = recorder.unfinished_sitting();
    if (!found) return std::nullopt;
    return LeftUnfinished{attempt_from_json(found->skeleton), progress_from_json(found->progress)};
  } catch (const std::exception& e) {
    print_error(std::string("warning: an unfinished sitting cannot be read: ") + e.what());
    return std::nullopt;
  }
}

int run_exam(const Options& options, const QuestionBank& questions) {
  // The target is checked, and what waits in the spool for it sent, before
  // any window opens: nobody sits an exam whose result cannot be kept.
  if (options.certificate) certificate::check_folder(*options.certificate);
  std::optional<records::Recorder> recorder;
  std::string bank_identity;
  if (options.record) {
    recorder.emplace(*options.record, warn, nullptr);
    recorder->send_spooled();
    bank_identity = records::bank_identity(questions);
  }

  // The order this attempt shows: drawn from a seed of its own when the exam
  // shuffles or draws (or the seed given, to replay one), else the bank's.
  Sitting::Rules rules;
  rules.pass_mark = options.pass_mark;
  std::vector<Question> reordered;
  std::span<const Question> shown_questions = questions;
  if (options.shuffle || options.draw) {
    rules.seed = options.seed ? *options.seed : random_seed();
    rules.order =
        make_order(questions, options.shuffle.value_or(Shuffle::kNone), options.draw, *rules.seed);
    reordered = questions_as_shown(questions, *rules.order);
    shown_questions = reordered;
  }
  Sitting sitting(options.candidate, questions, std::move(rules), bank_identity);
  std::optional<SittingJournal> journal;
  if (recorder) journal.emplace(*recorder, options.bank.value_or(""));
  std::future<std::optional<std::string>> saving;
  QuizApp* shown = nullptr;
  tk::TimerCall saving_done([&] {
    if (saving.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      saving_done.schedule(kSavingPollMs);
    } else if (shown != nullptr) {
      shown->show_result_note(saving.get());
    }
  });
  std::optional<Countdown> countdown;
  QuizHooks hooks;
  hooks.time_limit_minutes = options.time_limit;
  hooks.pass_mark = options.pass_mark;
  hooks.ask_candidate_name = (recorder || options.certificate) && !options.candidate.has_value();
  // A sitting this target left unfinished: offered to resume when it was of
  // this bank, else kept as it stands, abandoned. Never dropped in silence.
  std::optional<LeftUnfinished> left;
  std::vector<Question> resumed_questions;
  tk::TimerCall write_progress([&] {
    if (journal && shown != nullptr) journal->write(*shown);
    write_progress.schedule(kProgressEveryMs);
  });
  if (recorder) left = left_unfinished(*recorder);
  if (left) {
    std::optional<Sitting> resumable;
    if (left->skeleton.bank_sha256 == bank_identity) {
      resumable = Sitting::resumed(left->skeleton, questions, bank_identity);
    }
    if (!resumable) {
      keep_attempt(*recorder, abandoned_attempt(left->skeleton, left->progress));
      hooks.intro_note =
          "An unfinished exam" +
          (left->skeleton.candidate.empty() ? std::string() : " of " + left->skeleton.candidate) +
          " was kept as abandoned: the question bank" +
          (left->progress.bank_file.empty() ? std::string() : " " + left->progress.bank_file) +
          " has changed since it began.";
      left.reset();
    } else {
      hooks.resume_offer = QuizHooks::ResumeOffer{
          resume_line(left->skeleton, left->progress, options.time_limit),
          [&, resumable] {
            sitting = *resumable;
            resumed_questions = questions_as_shown(questions, sitting.order());
            journal->resume(sitting.id(), left->progress.time_used);
            shown->resume(resumed_questions, left->progress.answers, left->progress.on_show);
            if (countdown) countdown->start(left->progress.time_used);
            write_progress.schedule(kProgressEveryMs);
          },
          [&] { keep_attempt(*recorder, abandoned_attempt(left->skeleton, left->progress)); }};
    }
  }
  if (recorder || options.time_limit || options.certificate) {
    hooks.started = [&](const std::string& typed) {
      sitting.start(typed);
      if (countdown) countdown->start();
      if (journal) {
        journal->begin(sitting, shown_questions, *shown);
        write_progress.schedule(kProgressEveryMs);
      }
    };
    if (journal) hooks.moved = [&](const QuizApp&) { journal->write(*shown); };
    hooks.finished = [&](const QuizApp& app) -> std::optional<std::string> {
      const bool out_of_time = countdown && countdown->expired();
      if (countdown) countdown->stop();
      write_progress.cancel();
      const Attempt attempt = sitting.finish(app.answers(), out_of_time ? "time" : "confirm");
      if (!recorder && !options.certificate) return std::nullopt;
      // A store or a folder may take seconds to answer: the save runs off the
      // event loop, so the window keeps repainting meanwhile.
      saving = std::async(std::launch::async, [&recorder, &options, attempt] {
        return save_attempt(recorder ? &*recorder : nullptr, options.certificate, attempt);
      });
      saving_done.schedule(kSavingPollMs);
      return std::string(kSavingLine);
    };
  }

  // Reading aloud: speech-dispatcher is asked before the window opens (for
  // a second or two at most); without it the exam goes on, silent.
  std::optional<speech::Speaker> speaker;
  std::optional<ReadAloud> read_aloud;
  if (options.read_aloud) {
    try {
      speaker.emplace();
      read_aloud.emplace(*speaker);
      hooks.listener = &*read_aloud;
    } catch (const std::exception& e) {
      warn((std::string("the exam is not read aloud: ") + e.what()).c_str(), nullptr);
    }
    hooks.answer_keys = true;
  }

  tk::Interp tk("quiz");
  follow_desktop_scale(tk);
  if (options.zoom) zoom_display(tk, *options.zoom);
  shut_out_x_resources(tk);  // once Xft.dpi is read, before any widget
  const StartSize start = start_size(DisplayScale::of(tk));
  const auto screen = tk.screen_size(".");  // the window never opens larger than the screen
  tk.call("wm", "geometry", ".",
          std::to_string(std::min(start.width, screen.width)) + "x" +
              std::to_string(std::min(start.height, screen.height)));
  set_window_icon(tk, ".");
  QuizApp app(tk, ".", shown_questions, STDOUT_FILENO, std::move(hooks));
  shown = &app;
  // With a record, closing the window during the questions asks first: the
  // journal keeps the sitting for the next start.
  if (recorder) {
    const std::string close_command = tk.create_command([&](tk::Args) {
      if (app.in_questions()) {
        const std::string answer = std::string(
            tk.call("tk_messageBox", "-parent", ".", "-type", "yesno", "-icon", "question",
                    "-title", "Leave the exam?", "-message", std::string(kLeaveMessage))
                .str());
        if (answer != "yes") return;
        journal->write(app, true);
      }
      tk.call("destroy", ".");
    });
    tk.call("wm", "protocol", ".", "WM_DELETE_WINDOW", close_command);
  }
  if (options.time_limit) {
    countdown.emplace(tk, ".", ExamTimer(std::chrono::minutes(*options.time_limit)),
                      [&app] { app.time_up(); });
  }
  Tk_MainLoop();
  write_progress.cancel();
  countdown.reset();  // before the app it would end
  saving_done.cancel();
  shown = nullptr;
  // The window was closed while saving: the save finishes (its store and
  // folder bound it in time) before the program ends, so nothing is lost.
  if (saving.valid()) saving.wait();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A closed pipe on standard output loses the listing, never the program.
  std::signal(SIGPIPE, SIG_IGN);
  fill_closed_standard_streams();

  Options options;
  try {
    options = parse_options(std::vector<std::string>(argv, argv + argc));
  } catch (const UsageError& e) {
    print_error(std::string(e.what()) + " (see quiz --help)");
    return 2;
  }
  if (options.help) {
    return write_out(usage_text());
  }
  if (options.version) {
    return write_out(std::string("quiz ") + kVersion + "\n");
  }

  try {
    apply_config(options, config_files());
  } catch (const ConfigError& e) {
    print_error(e.what());
    return 2;
  }

  std::optional<QuestionBank> bank;
  try {
    bank = load_bank(options);
  } catch (const std::exception& e) {
    print_error(e.what());  // the HTML reader's module missing, or out of memory
    return 1;
  }
  if (!bank) return 2;
  const QuestionBank& questions = *bank;
  try {
    check_against_bank(options, questions.size());
  } catch (const UsageError& e) {
    print_error(std::string(e.what()) + " (see quiz --help)");
    return 2;
  }
  if (options.export_bank) {
    std::string written;
    try {
      written = write_bank(questions, *options.export_bank);
    } catch (const std::invalid_argument& e) {
      print_error(std::string("cannot write the bank in that format: ") + e.what());
      return 2;
    }
    return write_out(written);
  }
  try {
    tk::find_executable(argv[0]);
    if (options.init_store) return init_store(*options.init_store);
    if (options.report) return write_report(options, questions);
    if (options.export_results || options.export_answers) {
      const std::string& target =
          options.export_results ? *options.export_results : *options.export_answers;
      const auto what =
          options.export_results ? records::Export::kAttempts : records::Export::kAnswers;
      return write_out_stream(
          [&](const auto& write) { return records::export_csv(target, what, write); });
    }
    return run_exam(options, questions);
  } catch (const tk::DisplayError& e) {
    print_error(std::string("cannot open the display: ") + e.what());
    return 1;
  } catch (const std::exception& e) {
    print_error(e.what());
    return 1;
  }
}
