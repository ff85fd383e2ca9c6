#pragma once

#include "exam/options.h"
#include "questions/question_bank.h"

// What the program does once its options, configuration and bank are read:
// one command, chosen by the options.
namespace commands {

struct Invocation {
  const Options& options;
  const QuestionBank& questions;  // the bank read (the built-in one without --bank)
  const char* program_path;       // argv[0], for the toolkit
};

// Each returns the exit status; an exception that escapes is a target that
// cannot work (status 1).
int export_bank(const Invocation& call);
int init_store(const Invocation& call);
int report(const Invocation& call);
int export_results(const Invocation& call);
int export_answers(const Invocation& call);
int run_exam(const Invocation& call);
int publish_exam(const Invocation& call);
int list_exams(const Invocation& call);
int send_spooled(const Invocation& call);
int run_server_exam(const Invocation& call);
int show_room(const Invocation& call);
int grant_time(const Invocation& call);
int release_sitting(const Invocation& call);
int lift_lockout(const Invocation& call);
int end_sitting(const Invocation& call);
int issue_tickets(const Invocation& call);
int ticket_states(const Invocation& call);

// The command the options ask for: the exam when they ask for no other.
using Command = int (*)(const Invocation& call);
Command selected_command(const Options& options);

}  // namespace commands
