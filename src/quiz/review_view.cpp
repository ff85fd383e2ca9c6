// The review before Submit.
#include "quiz/review_view.h"

namespace {

// An option's text on the review screen: its first line, shortened.
std::string review_text(const std::string& option) {
  constexpr std::size_t kMaxBytes = 40;
  std::string text = option.substr(0, option.find('\n'));
  if (text.size() <= kMaxBytes) return text;
  std::size_t cut = kMaxBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut) + "\xE2\x80\xA6";
}

}  // namespace

std::string ReviewView::unanswered_line() const {
  const int left = flow_.unanswered();
  if (left == 0) return "Every question is answered.";
  return std::to_string(left) + (left == 1 ? " question is" : " questions are") + " not answered.";
}

// Every question by number with its answer, each a way back to it; how many
// are unanswered; and Submit. The question last shown stays the current one.
void ReviewView::display(const std::string& go_to_command, const std::string& submit_command) {
  tk::Interp& tk = kit_.tk;
  const auto heading =
      tk.create("label", kit_.master, "-text", "Review your answers", "-font", kit_.style.body);
  tk.call("pack", heading, "-pady", tk::list(kit_.px(5), kit_.px(10)));
  // Submit and the count are packed first, from the foot: however many
  // questions, a screen too short cuts the list, never the way out of it.
  const auto submit_button = tk.create(
      "button", kit_.master, "-text", "Submit", "-font", kit_.style.body, "-bg", ScreenStyle::kGoOn,
      "-fg", ScreenStyle::kOnGoOn, "-padx", kit_.px(ScreenStyle::kButtonPadX), "-pady",
      kit_.px(ScreenStyle::kButtonPadY), "-command", submit_command);
  tk.call("pack", submit_button, "-side", "bottom", "-pady", tk::list(0, kit_.px(15)));
  const auto line =
      tk.create("label", kit_.master, "-text", unanswered_line(), "-font", kit_.style.small);
  tk.call("pack", line, "-side", "bottom", "-pady", kit_.px(10));

  const auto list = tk.create("frame", kit_.master);
  const int columns = flow_.count() > 10 ? 2 : 1;
  const int rows = (flow_.count() + columns - 1) / columns;
  for (int position = 0; position < flow_.count(); ++position) {
    const auto chosen = flow_.answers().chosen(position);
    const auto& options = flow_.questions()[static_cast<std::size_t>(position)].options;
    const std::string answer =
        chosen ? review_text(options[static_cast<std::size_t>(*chosen)]) : "not answered";
    const auto button = tk.create("button", list, "-text",
                                  "Question " + std::to_string(position + 1) + ": " + answer,
                                  "-font", kit_.style.small, "-anchor", "w", "-width", 34, "-pady",
                                  0, "-command", tk::list(go_to_command, position));
    if (!chosen) tk.call(button, "configure", "-fg", ScreenStyle::kWarning);
    tk.call("grid", button, "-row", position % rows, "-column", position / rows, "-padx",
            kit_.px(4), "-pady", kit_.px(1), "-sticky", "we");
  }
  tk.call("pack", list, "-padx", kit_.px(10));
}

bool ReviewView::submit_confirmed() const {
  const int left = flow_.unanswered();
  if (left == 0) return true;
  const std::string message = "Submit with " + std::to_string(left) +
                              (left == 1 ? " question" : " questions") + " unanswered?";
  return kit_.tk
             .call("tk_messageBox", "-parent", kit_.master, "-type", "yesno", "-default", "no",
                   "-icon", "question", "-title", "Submit the exam?", "-message", message)
             .str() == "yes";
}

std::vector<std::string> ReviewView::lines() const {
  std::vector<std::string> lines = {"Review your answers."};
  for (int position = 0; position < flow_.count(); ++position) {
    const auto chosen = flow_.answers().chosen(position);
    const auto& options = flow_.questions()[static_cast<std::size_t>(position)].options;
    lines.push_back("Question " + std::to_string(position + 1) + ": " +
                    (chosen ? options[static_cast<std::size_t>(*chosen)] : "not answered") + ".");
  }
  lines.push_back(unanswered_line());
  return lines;
}
