#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "questions/question_bank.h"
#include "quiz/quiz_app.h"
#include "tk_fixture.h"

// A QuizApp on a fresh main window, with the real bank unless a test gives
// its own, and the ways a user acts on it: pressing buttons and choosing
// options, found on screen by their texts.
class QuizTest : public TkTest {
 protected:
  void start_app(const std::vector<Question>& questions, int listing_fd) {
    bank = questions;
    app.emplace(tk, ".", bank, listing_fd);
  }
  void start_app() { start_app(make_question_bank(), devnull()); }

  // The child of the main window of the given class whose option has value.
  std::optional<std::string> find(const char* class_name, const char* option,
                                  const std::string& value, const std::string& parent = ".") {
    for (const auto& child : children(parent)) {
      if (widget_class(child) == class_name && cget(child, option) == value) return child;
    }
    return std::nullopt;
  }

  void press(const std::string& button_text) {
    const auto button = find("Button", "-text", button_text);
    ASSERT_TRUE(button) << "no button " << button_text;
    tk.call(*button, "invoke");
  }

  void choose(const std::string& option) {
    const auto radio = find("Radiobutton", "-value", option);
    ASSERT_TRUE(radio) << "no option " << option;
    tk.call(*radio, "select");
  }

  // The text of the "Question N" label, or "" when no question is shown.
  std::string shown_question_number() {
    for (const auto& child : children()) {
      if (widget_class(child) != "Label") continue;
      const std::string label = text(child);
      if (label.starts_with("Question ")) return label;
    }
    return "";
  }

  // What was confirmed, by position: the option's text, or none when
  // confirmed with nothing chosen.
  std::map<int, std::optional<std::string>> recorded() {
    std::map<int, std::optional<std::string>> texts;
    for (const auto& [position, chosen] : app->answers().given()) {
      const auto text = app->answers().chosen_text(position);
      texts[position] = text ? std::optional<std::string>(*text) : std::nullopt;
    }
    return texts;
  }

  bool title_shown() { return find("Label", "-text", "Multiple Choice Quiz").has_value(); }

  std::vector<std::string> classes_of_children(const std::string& parent = ".") {
    std::vector<std::string> classes;
    for (const auto& child : children(parent)) classes.push_back(widget_class(child));
    return classes;
  }

  std::vector<Question> bank;
  std::optional<QuizApp> app;
};
