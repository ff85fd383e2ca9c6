#pragma once

#include <string>

#include "tk/interp.h"

// The options' indicators in the exam screens, as large as their text: the
// toolkit draws its own at one size whatever the display's scale or zoom.
// The images are made on first use and deleted with this.
class OptionIndicators {
 public:
  OptionIndicators(tk::Interp& tk, tk::Obj font) : tk_(tk), font_(std::move(font)) {}
  ~OptionIndicators();
  OptionIndicators(const OptionIndicators&) = delete;
  OptionIndicators& operator=(const OptionIndicators&) = delete;

  // The radio button's indicator drawn by these images instead of the toolkit.
  void use_on(const std::string& radio);

 private:
  void make();

  tk::Interp& tk_;
  tk::Obj font_;
  std::string off_, on_;
};
