#pragma once

#include <string>

#include "questions/question_bank.h"
#include "tk/interp.h"

// Loads the Tcl floor (floor.tcl) into tk, with the bank as ::questions and
// the listing going to channel_name.
void load_floor(tk::Interp& tk, const QuestionBank& bank, const std::string& channel_name);

// The bank as a Tcl list of {prompt options answer}.
tk::Obj bank_as_list(const QuestionBank& bank);
