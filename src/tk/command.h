#pragma once

#include <string>

#include "tk/interp.h"

namespace tk {

// A Tcl command that runs a callback, deleted with its owner: the
// interpreter may outlive whoever made it (a kiosk seats candidate after
// candidate in one), and must keep no command that calls into an object gone.
class Command {
 public:
  Command() = default;
  Command(Interp& tk, Callback callback)
      : tk_(&tk), name_(tk.create_command(std::move(callback))) {}
  ~Command() { reset(); }
  Command(Command&& other) noexcept : tk_(other.tk_), name_(std::move(other.name_)) {
    other.tk_ = nullptr;
  }
  Command& operator=(Command&& other) noexcept {
    if (this != &other) {
      reset();
      tk_ = other.tk_;
      name_ = std::move(other.name_);
      other.tk_ = nullptr;
    }
    return *this;
  }
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  // The name to give the toolkit (-command, bind, wm protocol); empty if none.
  const std::string& name() const { return name_; }
  bool empty() const { return tk_ == nullptr; }

  void reset() {
    if (tk_ != nullptr) tk_->delete_command(name_);
    tk_ = nullptr;
    name_.clear();
  }

 private:
  Interp* tk_ = nullptr;
  std::string name_;
};

}  // namespace tk
