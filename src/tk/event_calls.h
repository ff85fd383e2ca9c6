#pragma once

#include <tcl.h>

#include <functional>

namespace tk {

// A function the event loop runs once when it is next idle, after the work
// already waiting (the geometry managers' layout among it). Scheduling it
// again before it has run does nothing; destroying it cancels it. An
// exception it throws is reported as a background error of report_to, as
// one from a button is, or on standard error without an interpreter.
class IdleCall {
 public:
  explicit IdleCall(std::function<void()> action, Tcl_Interp* report_to = nullptr)
      : action_(std::move(action)), report_to_(report_to) {}
  ~IdleCall() { cancel(); }
  IdleCall(const IdleCall&) = delete;
  IdleCall& operator=(const IdleCall&) = delete;

  void schedule();
  void cancel();
  bool pending() const { return pending_; }

 private:
  static void run(ClientData data);
  std::function<void()> action_;
  Tcl_Interp* report_to_;
  bool pending_ = false;
};

// A function the event loop runs once, after a delay. Scheduling it again
// replaces the pending run; destroying it cancels it. Its exceptions are
// reported as an IdleCall's are.
class TimerCall {
 public:
  explicit TimerCall(std::function<void()> action, Tcl_Interp* report_to = nullptr)
      : action_(std::move(action)), report_to_(report_to) {}
  ~TimerCall() { cancel(); }
  TimerCall(const TimerCall&) = delete;
  TimerCall& operator=(const TimerCall&) = delete;

  void schedule(int after_ms);
  void cancel();
  bool pending() const { return token_ != nullptr; }

 private:
  static void run(ClientData data);
  std::function<void()> action_;
  Tcl_Interp* report_to_;
  Tcl_TimerToken token_ = nullptr;
};

}  // namespace tk
