#include "kiosk/exit_prompt.h"

#include "records_module/records_client.h"

namespace {

// How long a wrong code holds the prompt before it is ignored.
constexpr int kWrongCodePauseMs = 3000;

}  // namespace

ExitPrompt::ExitPrompt(tk::Interp& tk, std::string code_sha256, std::function<void()> leave)
    : tk_(tk), code_sha256_(std::move(code_sha256)), leave_(std::move(leave)) {
  // Loaded now, not on the event loop when the code is first typed.
  records::sha256_hex_of("");
  open_command_ = tk::Command(tk_, [this](tk::Args) { open(); });
  check_command_ = tk::Command(tk_, [this](tk::Args) { check(); });
  close_command_ = tk::Command(tk_, [this](tk::Args) {
    if (!pause_.pending()) close();
  });
  tk_.call("bind", "all", "<Control-Shift-Key-Q>", open_command_.name());
}

ExitPrompt::~ExitPrompt() {
  pause_.cancel();
  // The window may have been destroyed from outside: the toolkit's commands are gone with it.
  if (tk_.exists(".")) tk_.call("bind", "all", "<Control-Shift-Key-Q>", "");
  close();
}

bool ExitPrompt::is_open() const {
  return overlay_ && tk_.exists(*overlay_);
}

void ExitPrompt::open() {
  if (pause_.pending()) return;
  if (!is_open()) {
    overlay_ = tk_.create("frame", ".", "-bg", "#202020");
    const auto label = tk_.create("label", *overlay_, "-text", "Invigilator's exit code:", "-font",
                                  tk::list("Arial", 14), "-fg", "white", "-bg", "#202020");
    entry_ =
        tk_.create("entry", *overlay_, "-show", "*", "-font", tk::list("Arial", 14), "-width", 20);
    // The exam's keys (digits choose an option) are bound on the window:
    // the code's entry leaves them out.
    tk_.call("bindtags", *entry_, tk::list(*entry_, "Entry"));
    for (const char* key : {"<Return>", "<KP_Enter>"}) {
      tk_.call("bind", *entry_, tk_.literal(key), check_command_.name());
    }
    tk_.call("bind", *entry_, "<Escape>", close_command_.name());
    tk_.call("pack", label, "-pady", tk::list(200, 10));
    tk_.call("pack", *entry_);
    tk_.call("place", *overlay_, "-x", 0, "-y", 0, "-relwidth", 1, "-relheight", 1);
  }
  tk_.call("raise", *overlay_);
  tk_.call("focus", *entry_);
}

void ExitPrompt::check() {
  if (!is_open() || pause_.pending()) return;
  const std::string typed(tk_.call(*entry_, "get").str());
  if (!typed.empty() && records::sha256_hex_of(typed) == code_sha256_) {
    close();
    leave_();
    return;
  }
  tk_.call(*entry_, "delete", 0, "end");
  tk_.call(*entry_, "configure", "-state", "disabled");
  pause_.schedule(kWrongCodePauseMs);
}

void ExitPrompt::close() {
  if (is_open()) tk_.call("destroy", *overlay_);
  overlay_.reset();
  entry_.reset();
}
