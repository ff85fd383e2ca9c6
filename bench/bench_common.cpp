/*
 * Hands the question bank to the Tcl floor: the bank becomes nested Tcl lists, and load_floor sets
 * the globals before sourcing the script, so they already exist while it runs.
 */
#include "bench_common.h"

tk::Obj bank_as_list(const QuestionBank& bank) {
  tk::Obj questions(Tcl_NewListObj(0, nullptr));
  for (const auto& q : bank) {
    tk::Obj options(Tcl_NewListObj(0, nullptr));
    for (const auto& option : q.options) {
      Tcl_ListObjAppendElement(nullptr, options.get(), tk::make_obj(option).get());
    }
    Tcl_ListObjAppendElement(nullptr, questions.get(), tk::list(q.prompt, options, q.answer).get());
  }
  return questions;
}

void load_floor(tk::Interp& tk, const QuestionBank& bank, const std::string& channel_name) {
  tk.call("set", "::questions", bank_as_list(bank));
  tk.call("set", "::floor_out", channel_name);
  tk.call("source", QUIZ_FLOOR_TCL);
}
