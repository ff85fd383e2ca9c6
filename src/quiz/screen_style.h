#pragma once

#include <string_view>

#include "tk/interp.h"

// The fonts, colours and pads the screens are drawn with, in one table: a
// screen names what a text is (a title, a body, a note), not how it looks.
struct ScreenStyle {
  tk::Obj title = tk::list("Arial", 20, "bold");  // the window's title, headings, the result
  tk::Obj score = tk::list("Arial", 25, "bold");  // the percentage
  tk::Obj sheet_title = tk::list("Arial", 18, "bold");
  tk::Obj body = tk::list("Arial", 14);                // prompts, messages, buttons
  tk::Obj small = tk::list("Arial", 12);               // options, notes, the answer sheet
  tk::Obj small_bold = tk::list("Arial", 12, "bold");  // the answer sheet's questions

  static constexpr std::string_view kTitle = "navy";
  static constexpr std::string_view kBackground = "white";
  static constexpr std::string_view kWarning = "#B00000";  // time running out, what went wrong
  static constexpr std::string_view kGoOn = "#007ACC";  // the button that goes on, its text white
  static constexpr std::string_view kOnGoOn = "white";
  static constexpr std::string_view kPassed = "green";
  static constexpr std::string_view kFailed = "red";

  // At the standard scale: inside the buttons that go on, and the margin of
  // the options and of the question's buttons.
  static constexpr int kButtonPadX = 10;
  static constexpr int kButtonPadY = 5;
  static constexpr int kMargin = 20;
};
