/*
 * Runs a Tcl interpreter with Tk inside C++ objects: it starts and ends the interpreter, evaluates
 * commands from argument objects, reads window sizes directly and schedules idle and timer work.
 * Errors cross in both directions. A failed toolkit call is thrown as an Error carrying the
 * interpreter's result, and an exception from a callback or scheduled work is handed back to Tcl
 * as an error.
 */
#include "tk/interp.h"

#include <tk.h>

#include <cstdio>
#include <memory>
#include <mutex>

#include "tk/event_calls.h"

namespace tk {

// The view points into the Tcl value, so it must not outlive that value or a change to it. An Obj
// that holds nothing must not be asked.
std::string_view Obj::str() const {
  int length = 0;
  const char* bytes = Tcl_GetStringFromObj(obj_, &length);
  return {bytes, static_cast<std::size_t>(length)};
}

namespace detail {
Tcl_Obj* new_obj(std::string_view text) {
  return Tcl_NewStringObj(text.data(), static_cast<int>(text.size()));
}
Tcl_Obj* new_obj(int value) {
  return Tcl_NewIntObj(value);
}
}  // namespace detail

void find_executable(const char* argv0) {
  static std::once_flag once;
  // Only the first call's argv0 counts, and the Interp constructor passes null, so a real path has
  // to be given before the first Interp is made.
  std::call_once(once, [argv0] { Tcl_FindExecutable(argv0); });
}

namespace {

std::string result_of(Tcl_Interp* interp) {
  return Tcl_GetStringResult(interp);
}

int run_callback(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  auto& callback = *static_cast<Callback*>(data);
  try {
    // objv[0] is the command's own name, so a command called with two words has objc 3 and the
    // callback sees 2 arguments.
    callback(Args(objv + 1, static_cast<std::size_t>(objc - 1)));
    return TCL_OK;
  } catch (const std::exception& e) {
    // Exceptions must not cross the C toolkit; hand them over as Tcl errors.
    Tcl_SetObjResult(interp, Tcl_NewStringObj(e.what(), -1));
    return TCL_ERROR;
  }
}

// Tcl calls this when the command goes, whether through delete_command or along with the
// interpreter.
void free_callback(ClientData data) {
  delete static_cast<Callback*>(data);
}

}  // namespace

Interp::Interp(const char* app_name) : interp_(nullptr) {
  find_executable(nullptr);
  interp_ = Tcl_CreateInterp();
  // Tk names the main window's class after argv0; there are no arguments.
  Tcl_SetVar2(interp_, "argv0", nullptr, app_name, TCL_GLOBAL_ONLY);
  Tcl_SetVar2(interp_, "argv", nullptr, "", TCL_GLOBAL_ONLY);
  Tcl_SetVar2(interp_, "argc", nullptr, "0", TCL_GLOBAL_ONLY);
  if (Tcl_Init(interp_) != TCL_OK) {
    // The message is copied out before the interpreter that owns it is deleted. The deletion
    // happens here because a constructor that throws gets no destructor call.
    std::string message = result_of(interp_);
    Tcl_DeleteInterp(interp_);
    throw Error(message);
  }
  if (Tk_Init(interp_) != TCL_OK) {
    std::string message = result_of(interp_);
    Tcl_DeleteInterp(interp_);
    // A type of its own lets a caller tell a missing display from other toolkit failures.
    throw DisplayError(message);
  }
  // Tk's `send` runs scripts from any client of the X server inside this
  // process; nothing here uses it, and without the command Tk answers none.
  call("rename", "send", "");
}

Interp::~Interp() {
  for (auto& [text, obj] : literals_) Tcl_DecrRefCount(obj);
  literals_.clear();
  Tcl_DeleteInterp(interp_);
}

Obj Interp::call_objv(std::span<Tcl_Obj* const> objv) {
  // Fresh arguments arrive with a count of 0; holding one reference each keeps them alive during
  // the evaluation. Interned literals have a further reference from literals_ and so survive the
  // release below.
  for (Tcl_Obj* obj : objv) Tcl_IncrRefCount(obj);
  const int status =
      Tcl_EvalObjv(interp_, static_cast<int>(objv.size()), objv.data(), TCL_EVAL_GLOBAL);
  // Released before the status is looked at, so a throw leaks nothing.
  for (Tcl_Obj* obj : objv) Tcl_DecrRefCount(obj);
  if (status != TCL_OK) throw Error(result_of(interp_));
  // Obj takes its own reference, so the result outlives the next command, which replaces it in the
  // interpreter.
  return Obj(Tcl_GetObjResult(interp_));
}

std::vector<std::string> Interp::children(std::string_view path) {
  // Must stay in scope while elements is read, since that array belongs to the list.
  const Obj list = call("winfo", "children", path);
  int count = 0;
  Tcl_Obj** elements = nullptr;
  if (Tcl_ListObjGetElements(interp_, list.get(), &count, &elements) != TCL_OK) {
    throw Error(result_of(interp_));
  }
  std::vector<std::string> paths;
  paths.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) paths.emplace_back(Tcl_GetString(elements[i]));
  return paths;
}

std::string Interp::new_child_path(std::string_view parent) {
  // The main window's "." is dropped to avoid a double dot: its child is ".w1", and a child of
  // that is ".w1.w2".
  std::string path(parent == "." ? "" : parent);
  path += ".w";
  // The counter is shared with new_name and never goes back, so a destroyed widget's path is not
  // reused.
  path += std::to_string(next_id_++);
  return path;
}

std::string Interp::new_name(std::string_view prefix) {
  std::string name(prefix);
  name += std::to_string(next_id_++);
  return name;
}

std::string Interp::create_command(Callback callback) {
  std::string name = new_name("quiz_cmd");
  auto owned = std::make_unique<Callback>(std::move(callback));
  // From here Tcl owns the callback and frees it through free_callback.
  Tcl_CreateObjCommand(interp_, name.c_str(), run_callback, owned.release(), free_callback);
  return name;
}

void Interp::delete_command(const std::string& name) {
  Tcl_DeleteCommand(interp_, name.c_str());
}

void Interp::set_var(const std::string& name, std::string_view value) {
  // The temporary Obj keeps the value alive until the call is over; the variable holds a reference
  // of its own.
  if (Tcl_SetVar2Ex(interp_, name.c_str(), nullptr, make_obj(value).get(),
                    TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG) == nullptr) {
    throw Error(result_of(interp_));
  }
}

std::string Interp::get_var(const std::string& name) {
  Tcl_Obj* value =
      Tcl_GetVar2Ex(interp_, name.c_str(), nullptr, TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG);
  if (value == nullptr) throw Error(result_of(interp_));
  return Tcl_GetString(value);
}

void Interp::unset_var(const std::string& name) {
  // No error is asked for or checked, so unsetting a variable that does not exist passes silently.
  Tcl_UnsetVar2(interp_, name.c_str(), nullptr, TCL_GLOBAL_ONLY);
}

Tcl_Obj* Interp::literal(const char* text) {
  // The key is the address, not the characters, so text must be a literal or otherwise live
  // unchanged as long as the interpreter. A reused buffer would get back the object made for its
  // earlier contents.
  auto [it, inserted] = literals_.try_emplace(text, nullptr);
  if (inserted) {
    it->second = Tcl_NewStringObj(text, -1);
    // This reference belongs to the map and is given up in the destructor.
    Tcl_IncrRefCount(it->second);
  }
  return it->second;
}

namespace {

Tk_Window window_of(Tcl_Interp* interp, const std::string& path) {
  const Tk_Window main = Tk_MainWindow(interp);
  const Tk_Window window = main == nullptr ? nullptr : Tk_NameToWindow(interp, path.c_str(), main);
  if (window == nullptr) throw Error(result_of(interp));
  return window;
}

}  // namespace

Interp::Size Interp::requested_size(const std::string& path) {
  const Tk_Window window = window_of(interp_, path);
  return {Tk_ReqWidth(window), Tk_ReqHeight(window)};
}

Interp::Size Interp::size(const std::string& path) {
  const Tk_Window window = window_of(interp_, path);
  return {Tk_Width(window), Tk_Height(window)};
}

bool Interp::mapped(const std::string& path) {
  return Tk_IsMapped(window_of(interp_, path));
}

Interp::Size Interp::screen_size(const std::string& path) {
  Screen* screen = Tk_Screen(window_of(interp_, path));
  return {WidthOfScreen(screen), HeightOfScreen(screen)};
}

int Interp::internal_border(const std::string& path) {
  return Tk_InternalBorderTop(window_of(interp_, path));
}

bool Interp::exists(const std::string& path) {
  const Tk_Window main = Tk_MainWindow(interp_);
  // Once the main window is destroyed no path exists, and the answer is false where window_of
  // would throw.
  if (main == nullptr) return false;
  const bool found = Tk_NameToWindow(interp_, path.c_str(), main) != nullptr;
  // A failed lookup leaves a message behind, which would otherwise pass for the result of the
  // command now running.
  Tcl_ResetResult(interp_);
  return found;
}

namespace {

// A fault in work the event loop started (a countdown's tick, a layout) must
// not pass unnoticed: an exam could run on without its time limit.
void report_background_error(Tcl_Interp* interp, const char* what) {
  // A deleted interpreter can no longer handle a background error, so the message goes to standard
  // error instead.
  if (interp != nullptr && Tcl_InterpDeleted(interp) == 0) {
    Tcl_SetObjResult(interp, Tcl_NewStringObj(what, -1));
    Tcl_BackgroundException(interp, TCL_ERROR);
  } else {
    std::fprintf(stderr, "quiz: %s\n", what);
  }
}

}  // namespace

void IdleCall::schedule() {
  // Tcl would queue the same call twice; the flag keeps it to one run.
  if (pending_) return;
  Tcl_DoWhenIdle(run, this);
  pending_ = true;
}

void IdleCall::cancel() {
  if (!pending_) return;
  Tcl_CancelIdleCall(run, this);
  pending_ = false;
}

void IdleCall::run(ClientData data) {
  auto& call = *static_cast<IdleCall*>(data);
  // Cleared before the action runs, so that the action can schedule itself again and an exception
  // does not leave the call marked as pending.
  call.pending_ = false;
  try {
    call.action_();
  } catch (const std::exception& e) {
    report_background_error(call.report_to_, e.what());
  }
}

void TimerCall::schedule(int after_ms) {
  // Without this the earlier timer would still fire, with its token lost: schedule(1000) followed
  // at once by schedule(200) must run once, after 200 ms.
  cancel();
  token_ = Tcl_CreateTimerHandler(after_ms, run, this);
}

void TimerCall::cancel() {
  if (token_ == nullptr) return;
  Tcl_DeleteTimerHandler(token_);
  token_ = nullptr;
}

void TimerCall::run(ClientData data) {
  auto& call = *static_cast<TimerCall*>(data);
  // The timer is spent once it fires. Clearing the token after the action instead would lose the
  // one a repeating action has just stored, and cancel could no longer stop it.
  call.token_ = nullptr;
  try {
    call.action_();
  } catch (const std::exception& e) {
    report_background_error(call.report_to_, e.what());
  }
}

}  // namespace tk
