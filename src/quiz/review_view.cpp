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

ReviewView::ReviewView(const ScreenKit& kit, const SittingFlow& flow, ScrollingAreas& scrolling)
    : kit_(kit), flow_(flow), scrolling_(scrolling) {}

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

  // The list scrolls when the window cannot hold it: by the wheel, by its
  // scroll bar (shown only then), and to whichever button Tab reaches.
  if (fit_command_.empty()) {
    fit_command_ = tk::Command(tk, [this](tk::Args a) { fit_canvas(a); });
    scrolled_command_ = tk::Command(tk, [this](tk::Args a) { scrolled(a); });
  }
  const auto container = tk.create("frame", kit_.master);
  const auto area = scrolling_.make(container);
  const std::string& list = area.body;
  tk.call(area.canvas, "configure", "-highlightthickness", 0, "-borderwidth", 0, "-yscrollcommand",
          tk::list(scrolled_command_.name(), area.scrollbar));
  tk.call("bind", list, "<Configure>",
          "+" + std::string(tk::list(fit_command_.name(), area.canvas, list).str()));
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
    scrolling_.keep_in_view(area.canvas, button);
  }
  tk.call("pack", area.canvas, "-side", "left", "-fill", "y", "-expand", 1);
  tk.call("pack", container, "-padx", kit_.px(10), "-fill", "y", "-expand", 1);
  scrolling_.bind_wheel(area.canvas);
  // Sized before the window is fitted to the screen, which then grows to
  // show the whole list where the screen allows.
  tk.call("update", "idletasks");
  size_canvas(area.canvas, list);
}

// The canvas asks for the list's whole size: a window that can hold it
// shows it as a plain list.
void ReviewView::size_canvas(const std::string& canvas, const std::string& list) {
  kit_.tk.call(canvas, "configure", "-width", kit_.tk.call("winfo", "reqwidth", list), "-height",
               kit_.tk.call("winfo", "reqheight", list));
}

void ReviewView::fit_canvas(tk::Args args) {
  size_canvas(std::string(tk::Obj(tk::word(args, 0)).str()),
              std::string(tk::Obj(tk::word(args, 1)).str()));
}

// The scroll bar stands beside the list only while part of it is hidden.
void ReviewView::scrolled(tk::Args args) {
  const tk::Obj scrollbar(tk::word(args, 0));
  const tk::Obj first(tk::word(args, 1)), last(tk::word(args, 2));
  kit_.tk.call(scrollbar, "set", first, last);
  double top = 0, bottom = 1;
  Tcl_GetDoubleFromObj(nullptr, first.get(), &top);
  Tcl_GetDoubleFromObj(nullptr, last.get(), &bottom);
  const bool all_shown = top <= 0 && bottom >= 1;
  const bool packed = !kit_.tk.call("winfo", "manager", scrollbar).str().empty();
  if (all_shown && packed) {
    kit_.tk.call("pack", "forget", scrollbar);
  } else if (!all_shown && !packed) {
    kit_.tk.call("pack", scrollbar, "-side", "right", "-fill", "y");
  }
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
