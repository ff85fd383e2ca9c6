#pragma once

#include <tcl.h>

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// A thin layer over the Tcl/Tk C API. Every toolkit call is made from separate
// argument objects through Tcl_EvalObjv, so no text (a question, an option) is
// ever parsed as script: "[exit 3]" on a label is shown, not run.
namespace tk {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raised when Tk cannot open its main window, typically for want of a display.
class DisplayError : public Error {
 public:
  using Error::Error;
};

// An owned reference to a Tcl value.
class Obj {
 public:
  Obj() = default;
  explicit Obj(Tcl_Obj* obj) : obj_(obj) {
    if (obj_ != nullptr) Tcl_IncrRefCount(obj_);
  }
  Obj(const Obj& other) : Obj(other.obj_) {}
  Obj(Obj&& other) noexcept : obj_(std::exchange(other.obj_, nullptr)) {}
  Obj& operator=(Obj other) noexcept {
    std::swap(obj_, other.obj_);
    return *this;
  }
  ~Obj() {
    if (obj_ != nullptr) Tcl_DecrRefCount(obj_);
  }

  Tcl_Obj* get() const { return obj_; }
  std::string_view str() const;

 private:
  Tcl_Obj* obj_ = nullptr;
};

// New, unshared Tcl values (reference count 0) for use as list elements.
namespace detail {
Tcl_Obj* new_obj(std::string_view text);
Tcl_Obj* new_obj(int value);
inline Tcl_Obj* new_obj(const Obj& obj) {
  return obj.get();
}
}  // namespace detail

inline Obj make_obj(std::string_view text) {
  return Obj(detail::new_obj(text));
}

// A Tcl list of the given words, such as a font {Arial 20 bold} or a pad {5 20}.
template <class... Words>
Obj list(const Words&... words) {
  Tcl_Obj* elements[] = {detail::new_obj(words)...};
  return Obj(Tcl_NewListObj(static_cast<int>(sizeof...(words)), elements));
}

// Arguments of a call are converted one by one: string literals are shared,
// interned objects (so the toolkit's caches of option names and command names
// survive between calls); other texts and integers get fresh objects.
class Interp;
namespace detail {
template <std::size_t N>
Tcl_Obj* arg(Interp& interp, const char (&literal)[N]);
inline Tcl_Obj* arg(Interp&, std::string_view text) {
  return new_obj(text);
}
inline Tcl_Obj* arg(Interp&, const std::string& text) {
  return new_obj(text);
}
inline Tcl_Obj* arg(Interp&, int value) {
  return new_obj(value);
}
inline Tcl_Obj* arg(Interp&, const Obj& obj) {
  return obj.get();
}
inline Tcl_Obj* arg(Interp&, Tcl_Obj* obj) {
  return obj;
}
}  // namespace detail

// Arguments a Tcl command receives when called back from the toolkit.
using Args = std::span<Tcl_Obj* const>;
using Callback = std::function<void(Args)>;

// The index-th argument of a callback; throws Error if the caller gave fewer.
inline Tcl_Obj* word(Args args, std::size_t index) {
  if (index >= args.size()) throw Error("wrong # args");
  return args[index];
}

// Owns a Tcl interpreter with Tk loaded, hence the main window ".".
class Interp {
 public:
  // app_name becomes argv0 and so the main window's class and resource name.
  explicit Interp(const char* app_name = "quiz");
  ~Interp();
  Interp(const Interp&) = delete;
  Interp& operator=(const Interp&) = delete;

  Tcl_Interp* raw() const { return interp_; }

  // Runs one command built from separate words; throws Error with the toolkit's
  // message if it fails. Returns the command's result.
  template <class... Words>
  Obj call(const Words&... words) {
    Tcl_Obj* objv[] = {detail::arg(*this, words)...};
    return call_objv(objv);
  }
  Obj call_objv(std::span<Tcl_Obj* const> objv);

  // `winfo children path`, as path names.
  std::vector<std::string> children(std::string_view path);

  // Creates a widget of the given class under parent with a fresh path name
  // and the given options; returns the path name.
  template <class... Options>
  std::string create(const char* widget_class, std::string_view parent, const Options&... options) {
    std::string path = new_child_path(parent);
    Tcl_Obj* objv[] = {literal(widget_class), detail::arg(*this, path),
                       detail::arg(*this, options)...};
    call_objv(objv);
    return path;
  }

  // A path name for a new child of parent; never handed out twice.
  std::string new_child_path(std::string_view parent);
  // A global name for a new variable or command; never handed out twice.
  std::string new_name(std::string_view prefix);

  // Creates a Tcl command that runs callback; returns its name.
  std::string create_command(Callback callback);
  void delete_command(const std::string& name);

  void set_var(const std::string& name, std::string_view value);
  std::string get_var(const std::string& name);
  void unset_var(const std::string& name);

  // An interned object for a string literal, kept for the interpreter's life.
  Tcl_Obj* literal(const char* text);

  struct Size {
    int width = 0;
    int height = 0;
  };
  // Read straight from the toolkit's window record: no script, no allocation.
  // The size the widget asks of its geometry manager.
  Size requested_size(const std::string& path);
  // The size it has now (the last one the window system confirmed).
  Size size(const std::string& path);
  bool mapped(const std::string& path);
  // The size of the screen the widget is on, in pixels.
  Size screen_size(const std::string& path);
  // Width of the border the widget keeps inside its edges (highlight and relief).
  int internal_border(const std::string& path);
  bool exists(const std::string& path);

 private:
  Tcl_Interp* interp_;
  std::uint64_t next_id_ = 1;
  std::unordered_map<const char*, Tcl_Obj*> literals_;
};

// Records the program's location for Tcl; later calls do nothing.
void find_executable(const char* argv0);

namespace detail {
template <std::size_t N>
Tcl_Obj* arg(Interp& interp, const char (&literal)[N]) {
  return interp.literal(literal);
}
}  // namespace detail

}  // namespace tk
