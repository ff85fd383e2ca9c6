/*
 * Chooses the one command to run by walking a table of option tests and returning the function
 * beside the first test that holds. The order of the rows is therefore the precedence between
 * options given together, and moving a row can change what a command line does.
 */
#include "commands/command.h"

namespace commands {

namespace {

// The lambdas in the table capture nothing, so each converts to this plain function pointer and
// the table can be constexpr.
struct Entry {
  bool (*selected)(const Options& options);
  Command run;
};

// First selected first: --export-bank before everything, as it only writes
// the bank read; the exam when no option selects another.
constexpr Entry kCommands[] = {
    {[](const Options& o) { return o.export_bank.has_value(); }, export_bank},
    {[](const Options& o) { return o.init_store.has_value(); }, init_store},
    {[](const Options& o) { return o.report.has_value(); }, report},
    {[](const Options& o) { return o.export_results.has_value(); }, export_results},
    {[](const Options& o) { return o.export_answers.has_value(); }, export_answers},
    {[](const Options& o) { return o.publish.has_value(); }, publish_exam},
    {[](const Options& o) { return o.list_exams.has_value(); }, list_exams},
    {[](const Options& o) { return o.send_spooled; }, send_spooled},
    {[](const Options& o) { return o.room.has_value(); }, show_room},
    {[](const Options& o) { return o.grant_time.has_value(); }, grant_time},
    {[](const Options& o) { return o.release.has_value(); }, release_sitting},
    {[](const Options& o) { return o.end_sitting.has_value(); }, end_sitting},
    {[](const Options& o) { return o.lift_lockout.has_value(); }, lift_lockout},
    {[](const Options& o) { return o.tickets.has_value(); }, issue_tickets},
    {[](const Options& o) { return o.ticket_states.has_value(); }, ticket_states},
    {[](const Options& o) { return o.exam_name.has_value(); }, run_server_exam},
};

}  // namespace

// With room and exam_name both set, the result is show_room, whose row comes first. The exam_name
// row has to stay last, because commands such as grant_time and issue_tickets read that option as
// an argument.
Command selected_command(const Options& options) {
  for (const Entry& entry : kCommands) {
    if (entry.selected(options)) return entry.run;
  }
  return run_exam;
}

}  // namespace commands
