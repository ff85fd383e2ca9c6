/*
 * Chains the report's steps: the store's aggregates are read, the figures worked out from them,
 * and one text rendered as JSON or HTML. An outline, built beforehand from the bank's JSON,
 * narrows both the reading and the figures to its bank.
 */
#include "report/item_analysis.h"

#include <nlohmann/json.hpp>

#include "report/report_data.h"
#include "report/report_output.h"

std::string item_analysis(AttemptStore& store, const std::optional<BankOutline>& outline,
                          ReportText as) {
  const auto banks = report_figures(
      read_report_data(store, outline ? std::optional(outline->bank_sha256) : std::nullopt),
      outline);
  return as == ReportText::kJson ? report_json(banks) : report_html(banks);
}

BankOutline outline_from_json(const std::string& bank_sha256, const char* bank_json) {
  BankOutline outline{bank_sha256, {}};
  if (bank_json == nullptr) return outline;
  const auto bank = nlohmann::json::parse(bank_json);
  // Malformed JSON or a missing key throws here, so a half-filled outline is not returned.
  for (const auto& q : bank.at("questions")) {
    outline.questions.push_back({q.at("prompt").get<std::string>(),
                                 q.at("options").get<std::vector<std::string>>(),
                                 q.at("answer").get<std::string>()});
  }
  return outline;
}
