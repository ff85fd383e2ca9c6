#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

// A private Xvfb server of its own screen size and dots per inch, made this
// process's DISPLAY for as long as it lives, so that a test can see the
// program on a display unlike the suite's.
class PrivateDisplay {
 public:
  PrivateDisplay(int width, int height, int dpi);
  ~PrivateDisplay();
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;

  const std::string& name() const { return name_; }

 private:
  pid_t server_ = -1;
  std::string name_;
  std::optional<std::string> previous_display_;
};
