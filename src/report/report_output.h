#pragma once

#include <string>
#include <vector>

#include "report/report_figures.h"

// The report as JSON: the figures under fixed keys, nothing as null.
std::string report_json(const std::vector<BankFigures>& banks);

// The report as one self-contained HTML page (no script, no outside file),
// its charts inline SVG, printable on A4.
std::string report_html(const std::vector<BankFigures>& banks);

// What deserves a look in a question's figures, one short sentence each.
std::vector<std::string> question_flags(const QuestionFigures& question);
