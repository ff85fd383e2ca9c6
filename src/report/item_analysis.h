#pragma once

#include <optional>
#include <string>

#include "report/report_figures.h"

class AttemptStore;

// The whole item-analysis report of a store: its aggregates read, the
// figures worked out, and the page (HTML) or the data (JSON) written.
enum class ReportText { kHtml, kJson };

// outline: one bank alone, its questions as the bank has them; none, every bank.
std::string item_analysis(AttemptStore& store, const std::optional<BankOutline>& outline,
                          ReportText as);

// The bank the program read, as its JSON format writes it (nullptr: the
// bank's identity alone).
BankOutline outline_from_json(const std::string& bank_sha256, const char* bank_json);
