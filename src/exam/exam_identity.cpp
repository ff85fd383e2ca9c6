/*
 * Joins the rules and the bank's identity into compact JSON, replacing invalid UTF-8 rather than
 * throwing.
 */
#include "exam/exam_identity.h"

#include <nlohmann/json.hpp>

std::string exam_identity_text(const ExamDescription& exam, const std::string& bank_identity) {
  nlohmann::json text(exam.rules);  // a std::map: its keys in order
  text["bank_sha256"] = bank_identity;
  return text.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
