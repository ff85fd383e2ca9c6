// The result screen: score, percentage and the scrolling answer sheet.
#include "quiz/result_view.h"

#include "quiz/result_text.h"
#include "text/control_characters.h"

namespace {

constexpr const char* kTimeUpLine = "Time is up: your answers were submitted.";

// The prompts as the listing has them, in one text: one write per listing,
// so a reader of a pipe gets it whole and at once.
std::string prompt_listing(std::span<const Question> questions) {
  std::string listing;
  for (std::size_t i = 0; i < questions.size(); ++i) {
    listing += "\nQ";
    listing += std::to_string(i + 1);
    listing += ". ";
    // A terminal takes an escape sequence in a prompt for a command.
    listing += escape_controls(questions[i].prompt, true);
    listing += '\n';
  }
  return listing;
}

}  // namespace

ResultView::ResultView(const ScreenKit& kit, const QuizHooks& hooks, const SittingFlow& flow,
                       ScrollingAreas& scrolling, int listing_fd, tk::IdleCall& refit,
                       tk::IdleCall& announce)
    : kit_(kit),
      hooks_(hooks),
      flow_(flow),
      scrolling_(scrolling),
      listing_out_(listing_fd),
      refit_(refit),
      announce_(announce) {}

void ResultView::display(bool timed) {
  if (hooks_.result_awaited) {
    display_submitted();
  } else {
    display_score();
  }
  // With the time in view, an exam the time limit ended says so.
  if (flow_.ended_by_time() && (timed || end_line_)) {
    const std::string said = end_line_.value_or(kTimeUpLine);
    const auto line = tk().create("label", master(), "-text", said, "-font", kit_.style.body, "-fg",
                                  ScreenStyle::kWarning, "-wraplength", kit_.wrap_length(700));
    tk().call("pack", line, "-pady", tk::list(px(10), 0));
    if (hooks_.listener) lines_.push_back(said);
  }
  if (hooks_.next_candidate) display_next_candidate();
  note_label_.reset();
  if (note_) {
    note_label_ = make_note_label();
    tk().call("pack", *note_label_, "-side", "bottom", "-pady", px(5));
  }
  if (!hooks_.result_awaited) display_answer_sheet();
  // Each build lists the prompts; the awaited result drawn later does not again.
  if (!listed_) listing_out_.write(prompt_listing(flow_.questions()));
  refit_.schedule();
}

// At the foot of the screen, below the note.
void ResultView::display_next_candidate() {
  if (next_candidate_command_.empty()) {
    next_candidate_command_ = tk::Command(tk(), [this](tk::Args) { hooks_.next_candidate(); });
  }
  const auto next =
      tk().create("button", master(), "-text", "Next candidate", "-font", kit_.style.body, "-padx",
                  px(ScreenStyle::kButtonPadX), "-pady", px(ScreenStyle::kButtonPadY), "-command",
                  next_candidate_command_.name());
  tk().call("pack", next, "-side", "bottom", "-pady", px(10));
}

// Before the result comes from elsewhere: the answers are in, no score yet.
void ResultView::display_submitted() {
  const std::string kSubmitted = "Your exam has ended.";
  const auto heading = tk().create("label", master(), "-text", kSubmitted, "-font",
                                   kit_.style.title, "-justify", "center");
  tk().call("pack", heading, "-pady", tk::list(px(50), 0));
  if (hooks_.listener) {
    lines_ = {kSubmitted};
    announce_.schedule();
  }
}

// The score as a percentage and as a count, and whether the pass mark was reached.
void ResultView::display_score() {
  const int count = flow_.count();
  const int score = flow_.answers().score();
  const std::string result = result_text(score, count);
  const std::string percent_score = worked_ ? worked_->percent : format_percent(score, count);
  const auto passed = [&] {
    return worked_ && worked_->passed ? *worked_->passed : passes(score, count, *hooks_.pass_mark);
  };

  // The standard block stands at its own offsets; a roomy one is centred.
  const auto place = [&](const std::string& label, int pady, int padx) {
    if (hooks_.roomy_result) {
      tk().call("pack", label, "-pady", tk::list(px(pady / 3), 0));
    } else {
      tk().call("pack", label, "-pady", tk::list(px(pady), 0), "-padx", tk::list(px(padx), 0),
                "-anchor", "w");
    }
  };
  const auto heading = tk().create("label", master(), "-text", "Your Test Score is", "-font",
                                   kit_.style.title, "-justify", "center");
  place(heading, 50, 200);

  const auto percent = tk().create("label", master(), "-text", percent_score, "-font",
                                   kit_.style.score, "-justify", "center");
  place(percent, 20, 270);

  const auto result_label = tk().create("label", master(), "-text", result, "-font",
                                        kit_.style.title, "-justify", "left");
  place(result_label, 40, 100);

  if (hooks_.pass_mark) {
    const auto pass_line =
        tk().create("label", master(), "-text", pass_mark_line(*hooks_.pass_mark, passed()),
                    "-font", kit_.style.title, "-fg",
                    passed() ? ScreenStyle::kPassed : ScreenStyle::kFailed, "-justify", "left");
    place(pass_line, 10, 100);
  }

  if (hooks_.listener) {
    lines_ = {"Your Test Score is", percent_score, result};
    if (hooks_.pass_mark) {
      lines_.push_back(pass_mark_line(*hooks_.pass_mark, passed()));
    }
    announce_.schedule();
  }
}

// Every question with its options marked, in a frame that scrolls; the
// prompts are listed on the listing's output as well.
void ResultView::display_answer_sheet() {
  const auto container = tk().create("frame", master());
  tk().call("pack", container, "-fill", "both", "-expand", 1, "-padx", px(10), "-pady", px(10));
  sheet_container_ = container;

  // Score only: the key is not shown, and the prompts are listed as always.
  if (!hooks_.answer_sheet) return;

  const auto [canvas, scrollbar, scrollable_frame] = scrolling_.make(container);
  tk().call("pack", canvas, "-side", "left", "-fill", "both", "-expand", 1);
  tk().call("pack", scrollbar, "-side", "right", "-fill", "y");
  scrolling_.bind_wheel(canvas);

  const auto sheet_title = tk().create("label", scrollable_frame, "-text", "Answer Sheet", "-font",
                                       kit_.style.sheet_title);
  tk().call("pack", sheet_title, "-pady", px(10));

  for (int i = 1; i <= flow_.count(); ++i) display_sheet_entry(scrollable_frame, i);
  sheet_room_ = SheetRoom{canvas, sheet_title, scrollable_frame};
}

// Question number (1-based) of the answer sheet: its prompt, then its
// options, the right one green and a wrong choice red.
void ResultView::display_sheet_entry(const std::string& sheet, int number) {
  const Question& question = flow_.questions()[static_cast<std::size_t>(number - 1)];
  const std::optional<int> chosen = flow_.answers().chosen(number - 1);
  const std::string_view correct_ans = question.answer;

  const auto question_heading =
      tk().create("label", sheet, "-text", " Q" + std::to_string(number) + ": " + question.prompt,
                  "-font", kit_.style.small_bold, "-anchor", "w", "-justify", "left", "-wraplength",
                  kit_.wrap_length(700));
  tk().call("pack", question_heading, "-pady", tk::list(px(5), 0), "-padx",
            px(ScreenStyle::kMargin), "-fill", "x");
  // Without it a question left blank reads as one answered right.
  if (hooks_.count_and_unanswered && !chosen) {
    const auto blank =
        tk().create("label", sheet, "-text", "Not answered", "-font", kit_.style.small_bold, "-fg",
                    ScreenStyle::kWarning, "-anchor", "w");
    tk().call("pack", blank, "-anchor", "w", "-padx", px(ScreenStyle::kMargin));
  }

  for (std::size_t k = 0; k < question.options.size(); ++k) {
    const std::string& option = question.options[k];
    const OptionMark mark = mark_option(option == correct_ans, chosen == static_cast<int>(k));
    const auto option_label = tk().create(
        "label", sheet, "-text", option_label_text(mark, option), "-font", kit_.style.small, "-fg",
        mark.color, "-anchor", "w", "-justify", "left", "-wraplength", kit_.wrap_length(700));
    tk().call("pack", option_label, "-anchor", "w", "-padx", px(ScreenStyle::kMargin));
  }
}

void ResultView::show_note(std::optional<std::string> note) {
  // The screen is sized as it came, with the line it came with: a quick
  // save's word may arrive before the layout's idle turn on a busy machine.
  if (refit_.pending()) tk().call("update", "idletasks");
  note_ = std::move(note);
  if (!flow_.finished() || !tk().exists(sheet_container_)) return;  // drawn when the screen comes
  if (hooks_.listener && note_) announce_.schedule();               // the line that replaced it
  if (note_label_ && !note_) {
    tk().call("destroy", *note_label_);
    note_label_.reset();
  } else if (note_label_) {
    tk().call(*note_label_, "configure", "-text", *note_);
  } else if (note_) {
    // Where display packs it: at the foot, ahead of the sheet.
    note_label_ = make_note_label();
    tk().call("pack", *note_label_, "-side", "bottom", "-pady", px(5), "-before", sheet_container_);
  }
  refit_.schedule();
}

std::string ResultView::make_note_label() {
  return tk().create("label", master(), "-text", *note_, "-font", kit_.style.small, "-fg",
                     ScreenStyle::kWarning, "-wraplength", kit_.wrap_length(700));
}

std::vector<std::string> ResultView::lines() const {
  std::vector<std::string> lines = lines_;
  if (note_) lines.push_back(*note_);
  return lines;
}
