#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "attempt/pass_mark.h"
#include "questions/question.h"

// What the exam server's replies say, read apart from the desk that asks:
// each reader takes the reply as the server sent it and throws nothing a
// malformed reply could cause but nlohmann::json's own exceptions, which
// the desk catches where noted.

// The exam as the intro tells it, before a sitting begins; none for a
// reply that is not such an exam.
struct ExamFacts {
  std::string title;
  std::optional<std::string> organisation, intro;
  bool show_answers = true;
  int questions = 0;
  std::optional<int> minutes;
  std::optional<PassMark> pass_mark;
  bool access_code = false;
  bool tickets = false;  // sat by personal tickets, not typed names
};
std::optional<ExamFacts> exam_facts_from(const std::string& json_text);

// A sitting's parts: the questions as the server shows them (without
// their key), the time it leaves, the handle the desk calls it by, and
// the choices it holds by position as shown.
std::vector<Question> questions_from(const nlohmann::json& shown);
std::optional<long long> ms_left_from(const nlohmann::json& reply);
std::string handle_of(const nlohmann::json& sitting);
std::map<int, std::optional<int>> choices_of(const nlohmann::json& sitting);

// The result as the server worked it out: the questions shown with the key
// it gave (or, without one, each marked only as right or not: a right
// choice is its question's answer), the choices as it counted them, and
// its percentage and pass. None for a reply that cannot be read.
struct ServerResult {
  std::vector<Question> keyed;
  std::map<int, std::optional<int>> counted;
  std::string percent;
  std::optional<bool> passed;
};
std::optional<ServerResult> result_from(const std::string& json_text,
                                        std::span<const Question> shown);
