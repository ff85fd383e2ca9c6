#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "questions/question_bank.h"
#include "quiz/quiz_app.h"
#include "tk_fixture.h"

// A listener that hears nothing: a test overrides what it listens for.
struct SilentListener : QuizListener {
  void intro_shown(const std::vector<std::string>&, bool) override {}
  void question_shown(int, int, const Question&, bool, std::optional<int>) override {}
  void option_chosen(const Question&, std::optional<int>) override {}
  void confirmed() override {}
  void at_edge(bool) override {}
  void result_shown(const std::vector<std::string>&) override {}
};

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

  // The widget nearest parent (its children first, then theirs) of this class
  // whose option has value: a scrolling question keeps its buttons in a bar.
  std::optional<std::string> find(const char* class_name, const char* option,
                                  const std::string& value, const std::string& parent = ".") {
    std::vector<std::string> widgets = children(parent);
    for (std::size_t i = 0; i < widgets.size(); ++i) {
      const std::string widget = widgets[i];
      if (widget_class(widget) == class_name && cget(widget, option) == value) return widget;
      const auto inner = children(widget);
      widgets.insert(widgets.end(), inner.begin(), inner.end());
    }
    return std::nullopt;
  }

  void press(const std::string& button_text) {
    const auto button = find("Button", "-text", button_text);
    ASSERT_TRUE(button) << "no button " << button_text << " among:" << widget_tree();
    tk.call(*button, "invoke");
  }

  // Every widget of the window with its class and text, for a failure's message.
  std::string widget_tree() {
    std::string tree;
    std::vector<std::string> widgets = children(".");
    for (std::size_t i = 0; i < widgets.size(); ++i) {
      const std::string widget = widgets[i];
      tree += "\n  " + widget + " " + widget_class(widget);
      if (widget_class(widget) == "Button") tree += " " + cget(widget, "-text");
      const auto inner = children(widget);
      widgets.insert(widgets.end(), inner.begin(), inner.end());
    }
    return tree;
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
