// The question screen, as it fits the window.
#include "quiz/question_view.h"

#include <algorithm>

QuestionView::QuestionView(const ScreenKit& kit, const QuizHooks& hooks, const SittingFlow& flow,
                           ScrollingAreas& scrolling)
    : kit_(kit),
      hooks_(hooks),
      flow_(flow),
      scrolling_(scrolling),
      indicators_(kit.tk, kit.style.small) {}

// The interpreter may outlive the screen (tests build many apps in one):
// nothing is left behind that would call into it.
QuestionView::~QuestionView() {
  leave();
}

void QuestionView::display(const Commands& commands, const std::optional<std::string>& note) {
  // A fresh variable holding no option's text, so no option starts chosen:
  // "None", unless an option reads so.
  const auto& options = flow_.question().options;
  nothing_chosen_ = "None";
  while (std::ranges::find(options, nothing_chosen_) != options.end()) nothing_chosen_ += '?';
  var_ = tk().new_name("quiz_var");
  tk().set_var(*var_, nothing_chosen_);
  if (const auto kept = flow_.answers().chosen(flow_.position()); kept && hooks_.choice_is_answer) {
    tk().set_var(*var_, options[static_cast<std::size_t>(*kept)]);
  }
  build(kit_.master, kit_.master, commands);
  if (note) {
    const auto label =
        tk().create("label", kit_.master, "-text", *note, "-font", kit_.style.small, "-fg",
                    ScreenStyle::kWarning, "-wraplength", kit_.wrap_length(650));
    tk().call("pack", label, "-pady", px(5));
  }
}

void QuestionView::leave() {
  release_var();
  leave_scrolling();
}

void QuestionView::release_var() {
  if (var_) {
    tk().unset_var(*var_);
    var_.reset();
  }
}

// The question on show: its number, prompt and options in body, then
// Previous, Next and Confirm in buttons (both the main window, but for a
// question too tall for any window the screen allows).
void QuestionView::build(const std::string& body, const std::string& buttons,
                         const Commands& commands) {
  const Question& question = flow_.question();

  const auto number = tk().create(
      "label", body, "-text",
      "Question " + std::to_string(flow_.position() + 1) +
          (hooks_.count_and_unanswered ? " of " + std::to_string(flow_.count()) : ""),
      "-font", kit_.style.body, "-justify", "left", "-wraplength", kit_.wrap_length(650));
  tk().call("pack", number, "-pady", tk::list(px(5), px(5)), "-anchor", "w");

  const auto prompt = tk().create("label", body, "-text", question.prompt, "-font", kit_.style.body,
                                  "-justify", "left", "-wraplength", kit_.wrap_length(655));
  tk().call("pack", prompt, "-pady", tk::list(px(5), px(20)), "-padx", tk::list(px(25), px(10)),
            "-anchor", "w");

  option_buttons_.clear();
  for (std::size_t k = 0; k < question.options.size(); ++k) {
    const std::string& option = question.options[k];
    const std::string shown = hooks_.number_options && k < 10
                                  ? " " + std::to_string((k + 1) % 10) + ".  " + option
                                  : option;
    const auto radio = tk().create("radiobutton", body, "-text", shown, "-font", kit_.style.small,
                                   "-variable", *var_, "-value", option, "-wraplength",
                                   kit_.wrap_length(650), "-justify", "left");
    tk().call("pack", radio, "-anchor", "w", "-padx", px(ScreenStyle::kMargin));
    if (hooks_.number_options) {
      tk().call("pack", "configure", radio, "-fill", "x");
      tk().call(radio, "configure", "-anchor", "w");
      indicators_.use_on(radio);
    }
    if (!commands.chosen.empty()) tk().call(radio, "configure", "-command", commands.chosen);
    if (hooks_.answer_keys) {
      option_buttons_.push_back(radio);
      // The window's answer keys before the button's own: Return on a
      // focused option confirms the option chosen, never choosing this one.
      tk().call("bindtags", radio, tk::list(radio, kit_.master, "Radiobutton", "all"));
    }
  }

  const auto previous = tk().create("button", buttons, "-text", "Previous", "-font",
                                    kit_.style.body, "-command", commands.previous);
  tk().call("pack", previous, "-side", "left", "-padx", px(ScreenStyle::kMargin));

  const auto next = tk().create("button", buttons, "-text", "Next", "-font", kit_.style.body,
                                "-command", commands.next);
  tk().call("pack", next, "-side", "right", "-padx", px(ScreenStyle::kMargin));

  if (hooks_.review_before_submit) {
    const auto review = tk().create("button", buttons, "-text", "Review", "-font", kit_.style.body,
                                    "-command", commands.review);
    tk().call("pack", review, "-side", "right");
  }

  const auto confirm_button = tk().create("button", buttons, "-text", "Confirm", "-font",
                                          kit_.style.body, "-command", commands.confirm);
  tk().call("pack", confirm_button, "-pady", px(10));
}

// Its -command tells the listener, as for a click.
void QuestionView::choose_option(int index) {
  if (index < 0 || index >= static_cast<int>(option_buttons_.size())) return;
  const auto& button = option_buttons_[static_cast<std::size_t>(index)];
  if (tk().exists(button)) tk().call(button, "invoke");
}

void QuestionView::move_choice(int step) {
  const int count = static_cast<int>(option_buttons_.size());
  if (count == 0) return;
  const std::optional<int> chosen = selected_option();
  const int to = chosen ? std::clamp(*chosen + step, 0, count - 1) : (step > 0 ? 0 : count - 1);
  choose_option(to);
  const auto& button = option_buttons_[static_cast<std::size_t>(to)];
  if (tk().exists(button)) tk().call("focus", button);
}

std::optional<int> QuestionView::selected_option() const {
  if (!var_ || !flow_.on_question()) return std::nullopt;
  const std::string value = tk().get_var(*var_);
  const auto& options = flow_.question().options;
  const auto found = std::ranges::find(options, value);
  if (value == nothing_chosen_ || found == options.end()) return std::nullopt;
  return static_cast<int>(found - options.begin());
}
