#include "kiosk/kiosk_lock.h"

namespace {

// How often the grab and the focus are looked at: a grab lost (a dialog's
// own, local one; the window unmapped) is taken again within this time.
constexpr int kHoldEveryMs = 100;

// Marks the lock's own calls of grab, which its trace on grab leaves alone.
class OwnGrabCall {
 public:
  explicit OwnGrabCall(bool& flag) : flag_(flag) { flag_ = true; }
  ~OwnGrabCall() { flag_ = false; }
  OwnGrabCall(const OwnGrabCall&) = delete;
  OwnGrabCall& operator=(const OwnGrabCall&) = delete;

 private:
  bool& flag_;
};

}  // namespace

KioskLock::KioskLock(tk::Interp& tk) : tk_(tk) {
  const auto screen = tk_.screen_size(".");
  tk_.call("wm", "geometry", ".",
           std::to_string(screen.width) + "x" + std::to_string(screen.height) + "+0+0");
  // Without a window manager, too, no screen of the exam makes it smaller.
  tk_.call("wm", "minsize", ".", screen.width, screen.height);
  tk_.call("wm", "attributes", ".", "-fullscreen", 1, "-topmost", 1);
  ignore_command_ = tk::Command(tk_, [](tk::Args) {});
  ignore_close();
  turn_off_copy_and_paste();
  clear_selections();
  // A dialog's grab (a question asked before Submit) is the toolkit's local
  // one, which lets other windows have the keys: made global at once.
  grab_called_command_ = tk::Command(tk_, [this](tk::Args) {
    if (!own_grab_call_) hold_.schedule(0);
  });
  // The X server ends a grab whose window is unmapped (made an icon, say),
  // without the toolkit knowing: taken again once the window is back.
  unmapped_command_ = tk::Command(tk_, [this](tk::Args args) {
    if (tk::Obj(tk::word(args, 0)).str() == ".") grab_lost_ = true;
  });
  tk_.call("bind", ".", "<Unmap>", tk::list(unmapped_command_.name(), "%W"));
  tk_.call("trace", "add", "execution", "grab", "leave", grab_called_command_.name());
  hold_.schedule(0);
}

KioskLock::~KioskLock() {
  hold_.cancel();
  tk_.call("trace", "remove", "execution", "grab", "leave", grab_called_command_.name());
  grab_called_command_.reset();
  if (tk_.exists(".")) tk_.call("bind", ".", "<Unmap>", "");
  unmapped_command_.reset();
  if (tk_.exists(".")) {
    tk_.call("grab", "release", ".");
    clear_selections();
  }
  ignore_command_.reset();
}

void KioskLock::ignore_close() {
  tk_.call("wm", "protocol", ".", "WM_DELETE_WINDOW", ignore_command_.name());
}

bool KioskLock::held() {
  const OwnGrabCall own(own_grab_call_);
  const std::string current(tk_.call("grab", "current", ".").str());
  return !current.empty() && tk_.call("grab", "status", current).str() == "global";
}

void KioskLock::take_grab() {
  hold_.schedule(kHoldEveryMs);
  if (!tk_.exists(".")) return;
  const OwnGrabCall own(own_grab_call_);
  // A window made an icon (a program can ask the window manager to) loses
  // its grab and cannot take it again: it comes back first.
  if (tk_.call("wm", "state", ".").str() == "iconic") tk_.call("wm", "deiconify", ".");
  if (grab_lost_ && tk_.call("winfo", "viewable", ".").str() == "1") {
    grab_lost_ = false;
    tk_.call("grab", "release", ".");
  }
  std::string current(tk_.call("grab", "current", ".").str());
  if (current.empty()) current = ".";
  if (tk_.call("grab", "status", current).str() != "global") {
    // Fails while the window is not yet on the screen, or while another
    // program holds a grab (a window manager's menu): tried again shortly.
    try {
      tk_.call("grab", "-global", current);
    } catch (const tk::Error&) {
      return;
    }
  }
  keep_focus(current);
}

// Keys reach the grab's window, but the toolkit hands them only to the
// focus it believes it has, and drops them outside the grab's window: a
// window manager that gave the focus to another window (asked to by a
// program, say) has it taken back, to the grab's window (a dialog's).
void KioskLock::keep_focus(const std::string& grab_window) {
  const std::string top(tk_.call("winfo", "toplevel", grab_window).str());
  const std::string focus(tk_.call("focus", "-displayof", ".").str());
  if (!focus.empty() && tk_.call("winfo", "toplevel", focus).str() == top) return;
  const std::string last(tk_.call("focus", "-lastfor", top).str());
  tk_.call("focus", "-force", last.empty() ? top : last);
}

void KioskLock::turn_off_copy_and_paste() {
  for (const std::string_view event : {"<<Paste>>", "<<PasteSelection>>", "<<Copy>>", "<<Cut>>"}) {
    tk_.call("bind", "Entry", event, "");
    tk_.call("bind", "TEntry", event, "");
    tk_.call("event", "delete", event);
  }
  tk_.call("bind", "Entry", "<Insert>", "");  // inserts the primary selection
  tk_.call("bind", "TEntry", "<Insert>", "");
  // Text selected in an entry is not offered to other programs.
  tk_.call("option", "add", "*exportSelection", 0);
}

void KioskLock::clear_selections() {
  for (const std::string_view selection : {"CLIPBOARD", "PRIMARY"}) {
    tk_.call("selection", "own", "-selection", selection, ".");
    tk_.call("selection", "clear", "-displayof", ".", "-selection", selection);
  }
}
