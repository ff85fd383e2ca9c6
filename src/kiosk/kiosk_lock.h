#pragma once

#include <string>

#include "tk/command.h"
#include "tk/event_calls.h"
#include "tk/interp.h"

// The main window locked to the exam on a kiosk desk: it covers the screen
// (full screen through a window manager, at the screen's size without one)
// and stays on top; it holds a global grab of keyboard and pointer, taken
// again whenever it is lost, so no other window gets a key or a click; it
// takes no paste and gives no copy; and its close request does nothing.
class KioskLock {
 public:
  explicit KioskLock(tk::Interp& tk);
  ~KioskLock();
  KioskLock(const KioskLock&) = delete;
  KioskLock& operator=(const KioskLock&) = delete;

  // Whether the global grab is held now (by the window, or by a dialog of it).
  bool held();
  // Leaves the clipboard and the primary selection to nobody: what another
  // program put there before cannot be pasted, nor what the exam showed.
  void clear_selections();
  // The close request does nothing (a sitting that set its own is overruled).
  void ignore_close();

 private:
  void take_grab();
  void keep_focus(const std::string& grab_window);
  void turn_off_copy_and_paste();

  tk::Interp& tk_;
  bool own_grab_call_ = false;  // the trace on grab ignores the lock's own calls
  tk::Command ignore_command_, grab_called_command_, unmapped_command_;
  bool grab_lost_ = false;  // the window was unmapped since the grab was taken
  tk::TimerCall hold_{[this] { take_grab(); }, tk_.raw()};
};
