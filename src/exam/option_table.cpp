/*
 * Holds the table that names the options and turns their text into fields of Options. A row is
 * found with find_option or by walking option_table(); its setter checks a value, stores it and
 * returns a fault text or nothing, and its last function tells whether the field has been set.
 * Shared helpers do the checks that several rows need, such as plain_number for digits within a
 * range. A setter sees one value at a time, so rules that join options, such as "with --tickets",
 * are not checked here.
 */
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

#include "attempt/candidate_name.h"
#include "attempt/target_kind.h"
#include "exam/options.h"

// Every option and configuration key: its name, what it takes, and how its
// value is read into Options (the command line and the files share it).
namespace {

using Fault = std::optional<std::string>;

// The text is stored as given; whether it names a usable file or server is not looked at here. An
// empty value is refused before the assignment, so a value set earlier stays.
Fault text_value(std::optional<std::string>& field, const std::string& value) {
  if (value.empty()) return "needs a value";
  field = value;
  return std::nullopt;
}

// A name that goes on one line of a screen and a record.
Fault name_value(std::optional<std::string>& field, const std::string& value) {
  // Unlike person_value, this stores the name exactly as typed once it passes.
  if (const auto fault = candidate_name_fault(value)) return ": the name " + *fault;
  field = value;
  return std::nullopt;
}

// A person's or a desk's name: tidied, and refused if it could pass for another.
Fault person_value(std::optional<std::string>& field, const std::string& value) {
  // The tidied name is both what is checked and what is stored; checking the raw text would judge
  // a name that is not the one kept.
  std::string name = tidied_name(value);
  if (const auto fault = person_name_fault(name)) return ": the name " + *fault;
  field = std::move(name);
  return std::nullopt;
}

Fault format_value(std::optional<BankFormat>& field, const std::string& value) {
  // Assigned before the test, so an unknown format also clears what the field held; the fault is
  // returned with the field empty.
  field = bank_format_named(value);
  if (!field) return "needs gift, aiken, json or moodlexml, not '" + value + "'";
  return std::nullopt;
}

// Plain digits, no sign or leading zero, within [low, high].
template <class Number>
std::optional<Number> plain_number(const std::string& value, Number low, Number high) {
  // Returns nothing for text that is not a number in range. The setters that use this assign the
  // result straight to their field, so a refused value leaves the field unset rather than at its
  // old value.
  Number number{};
  const char* end = value.data() + value.size();
  // The zero test looks at longer text alone, so "0" is a number but "007" is not. The digit test
  // refuses signs, blanks and trailing text, which is why from_chars need not be asked where it
  // stopped. A value too large for Number, such as 18446744073709551616 for a 64-bit seed, comes
  // back as an error from from_chars, not as a wrapped number.
  if (value.empty() || (value.size() > 1 && value[0] == '0') ||
      value.find_first_not_of("0123456789") != std::string::npos ||
      std::from_chars(value.data(), end, number).ec != std::errc() || number < low ||
      number > high) {
    return std::nullopt;
  }
  return number;
}

// 8-4-4-4-12 hexadecimal digits.
bool is_uuid_text(const std::string& value) {
  // The length is settled first, so the loop's fixed dash places 8, 13, 18 and 23 exist.
  // 8+4+4+4+12 digits and 4 dashes make 36.
  if (value.size() != 36) return false;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    // The cast keeps isxdigit defined for bytes above 127, which may be negative as plain char.
    // Hexadecimal letters of either case pass.
    if (dash ? value[i] != '-' : !std::isxdigit(static_cast<unsigned char>(value[i]))) return false;
  }
  return true;
}

// Rows are filled by position, so the columns must follow the order of OptionRow's fields; a
// nullptr in the second marks an option shown without an argument. The setters and tests capture
// nothing and work on the Options passed in, so the table holds no state of its own. find_option
// stops at the first row with a name, so a second row of the same name would not be found.
const OptionRow kOptions[] = {
    {"record", "TARGET", true,
     "keep every finished attempt in TARGET: a SQLite\n"
     "file path, or a PostgreSQL URI (postgresql://...)\n"
     "or connection string (service=exams)",
     [](Options& o, const std::string& v) { return text_value(o.record, v); },
     [](const Options& o) { return o.record.has_value(); }},
    {"candidate", "NAME", false,
     "the test-taker's name; without it, --record and\n"
     "--certificate ask for it on the first screen",
     [](Options& o, const std::string& v) { return person_value(o.candidate, v); },
     [](const Options& o) { return o.candidate.has_value(); }},
    {"export-results", "TARGET", false,
     "write the attempts TARGET holds to standard\n"
     "output as CSV, and exit",
     [](Options& o, const std::string& v) { return text_value(o.export_results, v); },
     [](const Options& o) { return o.export_results.has_value(); }},
    {"export-answers", "TARGET", false,
     "write every answer TARGET holds to standard\n"
     "output as CSV, one row each, and exit",
     [](Options& o, const std::string& v) { return text_value(o.export_answers, v); },
     [](const Options& o) { return o.export_answers.has_value(); }},
    {"report", "TARGET", false,
     "write the item analysis of the attempts in TARGET\n"
     "(every bank, or the one of --bank) as an HTML page\n"
     "to standard output or --output, and exit",
     [](Options& o, const std::string& v) { return text_value(o.report, v); },
     [](const Options& o) { return o.report.has_value(); }},
    {"output", "FILE", false,
     "write the report to FILE instead; a name ending\n"
     "in .json gives its figures as JSON",
     [](Options& o, const std::string& v) { return text_value(o.output, v); },
     [](const Options& o) { return o.output.has_value(); }},
    {"init-store", "TARGET", false, "create or upgrade the tables in TARGET, and exit",
     [](Options& o, const std::string& v) { return text_value(o.init_store, v); },
     [](const Options& o) { return o.init_store.has_value(); }},
    {"exam", "FILE", true,
     "sit the exam FILE describes: its title, intro,\n"
     "bank and rules in one file (see EXAM FILES in\n"
     "quiz(1)); the command line still comes first",
     [](Options& o, const std::string& v) { return text_value(o.exam, v); },
     [](const Options& o) { return o.exam.has_value(); }},
    {"publish", "TARGET", false,
     "publish the exam --exam FILE describes on the\n"
     "PostgreSQL server TARGET, for desks to sit by its\n"
     "title, and exit",
     [](Options& o, const std::string& v) { return text_value(o.publish, v); },
     [](const Options& o) { return o.publish.has_value(); }},
    {"clear-access-code", nullptr, false,
     "with --publish: remove the access code of an exam\n"
     "published already (a file without one keeps it)",
     [](Options& o, const std::string&) -> Fault {
       // A plain flag ignores the value passed and can be turned on here but not off. The return
       // type is written out because std::nullopt alone would make the lambda return
       // std::nullopt_t, not Fault.
       o.clear_access_code = true;
       return std::nullopt;
     },
     [](const Options& o) { return o.clear_access_code; }},
    {"send-spooled", nullptr, false,
     "send what waits in this account's spool for the\n"
     "--record target now, and exit",
     [](Options& o, const std::string&) -> Fault {
       // Records the request; nothing is sent from here.
       o.send_spooled = true;
       return std::nullopt;
     },
     [](const Options& o) { return o.send_spooled; }},
    {"exams", "TARGET", false, "list the exams published on TARGET as CSV, and exit",
     [](Options& o, const std::string& v) { return text_value(o.list_exams, v); },
     [](const Options& o) { return o.list_exams.has_value(); }},
    {"exam-name", "NAME", true,
     "sit the exam published as NAME on the server\n"
     "--record names, which asks, times and scores it",
     [](Options& o, const std::string& v) { return name_value(o.exam_name, v); },
     [](const Options& o) { return o.exam_name.has_value(); }},
    {"desk", "NAME", true,
     "this desk's name in the exam room (without it,\n"
     "the computer's host name)",
     [](Options& o, const std::string& v) { return person_value(o.desk, v); },
     [](const Options& o) { return o.desk.has_value(); }},
    {"room", "TARGET", false,
     "show the exam room of the PostgreSQL server\n"
     "TARGET: every sitting of the day's exams, as the\n"
     "server has it, in a window refreshed every 5 s",
     [](Options& o, const std::string& v) { return text_value(o.room, v); },
     [](const Options& o) { return o.room.has_value(); }},
    {"once", nullptr, false, "with --room: the room as CSV, once, and exit",
     [](Options& o, const std::string&) -> Fault {
       // Being a plain bool, the field itself answers the row's test; it has no separate "unset"
       // state as the optional fields do.
       o.once = true;
       return std::nullopt;
     },
     [](const Options& o) { return o.once; }},
    {"grant-time", "TARGET", false,
     "give --candidate (or --candidate-id) --minutes\n"
     "more for --exam-name, in the sitting under way\n"
     "or the next, and exit",
     [](Options& o, const std::string& v) { return text_value(o.grant_time, v); },
     [](const Options& o) { return o.grant_time.has_value(); }},
    {"release", "TARGET", false,
     "release the sitting --attempt of a silent desk,\n"
     "for its candidate to go on at any desk, and exit",
     [](Options& o, const std::string& v) { return text_value(o.release, v); },
     [](const Options& o) { return o.release.has_value(); }},
    {"end-sitting", "TARGET", false,
     "end the sitting --attempt now, marked as it\n"
     "stands, and exit",
     [](Options& o, const std::string& v) { return text_value(o.end_sitting, v); },
     [](const Options& o) { return o.end_sitting.has_value(); }},
    {"lift-lockout", "TARGET", false,
     "let sittings of --exam-name begin again now,\n"
     "after too many wrong access codes, and exit",
     [](Options& o, const std::string& v) { return text_value(o.lift_lockout, v); },
     [](const Options& o) { return o.lift_lockout.has_value(); }},
    {"tickets", "TARGET", false,
     "issue a personal ticket for --exam-name to each\n"
     "candidate of --candidates on the server TARGET,\n"
     "write them to standard output as CSV, and exit",
     [](Options& o, const std::string& v) { return text_value(o.tickets, v); },
     [](const Options& o) { return o.tickets.has_value(); }},
    {"candidates", "FILE", false,
     "the roster tickets are issued to: CSV with a\n"
     "header naming 'candidate' and 'candidate_id'",
     [](Options& o, const std::string& v) { return text_value(o.candidates, v); },
     [](const Options& o) { return o.candidates.has_value(); }},
    {"reissue", nullptr, false,
     "with --tickets: a new ticket for a candidate who\n"
     "holds one, which it replaces",
     [](Options& o, const std::string&) -> Fault {
       // Sets the flag without looking at --tickets, so this setter does not depend on which of
       // the two comes first.
       o.reissue = true;
       return std::nullopt;
     },
     [](const Options& o) { return o.reissue; }},
    {"ticket-states", "TARGET", false,
     "list where each ticket of --exam-name stands\n"
     "(issued, in use, used) as CSV, and exit",
     [](Options& o, const std::string& v) { return text_value(o.ticket_states, v); },
     [](const Options& o) { return o.ticket_states.has_value(); }},
    {"candidate-id", "ID", false,
     "with --grant-time: the roster's candidate, by the\n"
     "id their ticket was issued with",
     [](Options& o, const std::string& v) { return person_value(o.candidate_id, v); },
     [](const Options& o) { return o.candidate_id.has_value(); }},
    {"attempt", "ID", false, "the sitting to release or end, by its attempt id",
     [](Options& o, const std::string& v) -> Fault {
       // Checks the shape alone, not whether such a sitting exists. The id is kept as typed, with
       // the case of its letters unchanged.
       if (!is_uuid_text(v)) return "needs an attempt id (as --room lists it), not '" + v + "'";
       o.attempt = v;
       return std::nullopt;
     },
     [](const Options& o) { return o.attempt.has_value(); }},
    {"minutes", "N", false, "the extra time --grant-time gives, 1 to 1440",
     [](Options& o, const std::string& v) -> Fault {
       // "90" gives 90; "0", "1441" and "1h" give nothing, which the test that follows turns into
       // the fault.
       o.minutes = plain_number<int>(v, 1, 1440);
       if (!o.minutes) return "needs a number of minutes from 1 to 1440, not '" + v + "'";
       return std::nullopt;
     },
     [](const Options& o) { return o.minutes.has_value(); }},
    {"reason", "TEXT", false,
     "why, kept with what --grant-time, --release,\n--end-sitting or --lift-lockout did",
     [](Options& o, const std::string& v) -> Fault {
       // A reason is held to the same rules as a candidate's name, but the fault text speaks of
       // the reason. It is stored as typed, without the tidying that person_value does.
       if (const auto fault = candidate_name_fault(v)) return ": the reason " + *fault;
       o.reason = v;
       return std::nullopt;
     },
     [](const Options& o) { return o.reason.has_value(); }},
    {"screens", "KIND", true,
     "exam (a choice is the answer, a review before\n"
     "submitting, the time in view, keys for everyone;\n"
     "the default with --exam) or standard",
     [](Options& o, const std::string& v) -> Fault {
       // Choosing "standard" sets the field too, so it can be told from no choice at all, for
       // which the help gives another default with --exam. An unknown word changes nothing.
       if (v == "exam") {
         o.screens = Screens::kExam;
       } else if (v == "standard") {
         o.screens = Screens::kStandard;
       } else {
         return "needs exam or standard, not '" + v + "'";
       }
       return std::nullopt;
     },
     [](const Options& o) { return o.screens.has_value(); }},
    {"time-limit", "MINUTES", true,
     "end the exam after MINUTES (1 to 600), counted\n"
     "from Start; the time left shows in the title",
     [](Options& o, const std::string& v) -> Fault {
       // Goes through time_limit_minutes so that the range of 1 to 600 stands in one place, for
       // this row and for code outside this file.
       o.time_limit = time_limit_minutes(v);
       if (!o.time_limit) return "needs whole minutes from 1 to 600, not '" + v + "'";
       return std::nullopt;
     },
     [](const Options& o) { return o.time_limit.has_value(); }},
    {"certificate", "DIR", true,
     "write a completion certificate (PDF) into DIR\n"
     "when the exam ends; asks for the name as --record",
     [](Options& o, const std::string& v) { return text_value(o.certificate, v); },
     [](const Options& o) { return o.certificate.has_value(); }},
    {"bank", "FILE", true,
     "ask the questions in FILE instead of the built-in\n"
     "ones; its format comes from its name (.gift,\n"
     ".txt for Aiken or GIFT, .json, .xml for Moodle\n"
     "XML) or from --bank-format",
     [](Options& o, const std::string& v) { return text_value(o.bank, v); },
     [](const Options& o) { return o.bank.has_value(); }},
    {"bank-format", "FORMAT", true, "read --bank as gift, aiken, json or moodlexml",
     [](Options& o, const std::string& v) { return format_value(o.bank_format, v); },
     [](const Options& o) { return o.bank_format.has_value(); }},
    {"export-bank", "FORMAT", false,
     "write the questions in use to standard output as\n"
     "gift, aiken, json or moodlexml, and exit",
     [](Options& o, const std::string& v) { return format_value(o.export_bank, v); },
     [](const Options& o) { return o.export_bank.has_value(); }},
    {"skip-unsupported", nullptr, true,
     "leave out the bank's questions of kinds this exam\n"
     "cannot show (essay, matching, ...), one line each\n"
     "on standard error; in a file: skip-unsupported = yes",
     [](Options& o, const std::string& v) -> Fault {
       // An empty value is the bare flag and means yes. "no" stores false, which still counts as
       // set, so it differs from a field nobody has filled and can stand against a "yes" of lower
       // precedence.
       if (v.empty() || v == "yes") {
         o.skip_unsupported = true;
       } else if (v == "no") {
         o.skip_unsupported = false;
       } else {
         return "needs yes or no, not '" + v + "'";
       }
       return std::nullopt;
     },
     [](const Options& o) { return o.skip_unsupported.has_value(); }},
    {"shuffle", "WHAT", true,
     "give each attempt its own order of questions,\n"
     "options or both",
     [](Options& o, const std::string& v) -> Fault {
       // An unknown word leaves the field empty, and the test that follows reads that as the
       // fault.
       o.shuffle = shuffle_named(v);
       if (!o.shuffle) return "needs questions, options or both, not '" + v + "'";
       return std::nullopt;
     },
     [](const Options& o) { return o.shuffle.has_value(); }},
    {"draw", "N", true,
     "ask each attempt N questions drawn at random\n"
     "from the bank, in random order",
     [](Options& o, const std::string& v) -> Fault {
       // The setter has no bank at hand, so 1000 is a fixed upper bound; the number is not
       // compared with the bank's size here.
       o.draw = plain_number<int>(v, 1, 1000);
       if (!o.draw) return "needs a number of questions from 1 to the bank's, not '" + v + "'";
       return std::nullopt;
     },
     [](const Options& o) { return o.draw.has_value(); }},
    {"seed", "N", false,
     "show the order the attempt with this seed saw\n"
     "(the record keeps each attempt's seed)",
     [](Options& o, const std::string& v) -> Fault {
       // The full 64-bit range is open, and 0 is a seed like another. That is why the row's test
       // asks has_value() and not whether the number is nonzero.
       o.seed = plain_number<std::uint64_t>(v, 0, UINT64_MAX);
       if (!o.seed) return "needs a number from 0 to 18446744073709551615, not '" + v + "'";
       return std::nullopt;
     },
     [](const Options& o) { return o.seed.has_value(); }},
    {"pass-mark", "PERCENT", true,
     "the percentage that passes (0 to 100, at most\n"
     "two decimals); the result screen says passed or not",
     [](Options& o, const std::string& v) -> Fault {
       // The result is an optional, so a mark of 0 percent stays distinct from no mark.
       o.pass_mark = parse_pass_mark(v);
       if (!o.pass_mark) {
         return "needs a percentage from 0 to 100 with at most two decimals, not '" + v + "'";
       }
       return std::nullopt;
     },
     [](const Options& o) { return o.pass_mark.has_value(); }},
    {"read-aloud", nullptr, false,
     "read the exam aloud through speech-dispatcher;\n"
     "keys: 1-9 and 0 choose an option, Return starts\n"
     "or confirms, Page Up and Page Down go to the\n"
     "previous and next question, F5 reads the screen\n"
     "again, F6 reads the option chosen",
     [](Options& o, const std::string&) -> Fault {
       // Notes the wish; this setter starts no speech.
       o.read_aloud = true;
       return std::nullopt;
     },
     [](const Options& o) { return o.read_aloud; }},
    {"zoom", "PERCENT", true,
     "make every text and distance larger, from 100\n"
     "to 400 percent of the display's own size",
     [](Options& o, const std::string& v) -> Fault {
       // "150" gives 150. "150%" and "1.5" are refused as not plain digits, "99" and "401" as out
       // of range.
       o.zoom = plain_number<int>(v, 100, 400);
       if (!o.zoom) return "needs a percentage from 100 to 400, not '" + v + "'";
       return std::nullopt;
     },
     [](const Options& o) { return o.zoom.has_value(); }},
    {"kiosk", nullptr, true,
     "lock the desk to the exam: full screen, on top,\n"
     "every key and click its own, no copy or paste, no\n"
     "close before the result; the next candidate\n"
     "follows; Ctrl+Shift+Q asks for the invigilator's\n"
     "exit code (kiosk-exit-code-sha256 in the\n"
     "machine's file); in a file: kiosk = yes or no",
     [](Options& o, const std::string& v) -> Fault {
       // The three accepted values are tested together, then anything but "no" turns the kiosk on,
       // the empty value of the bare flag included. As with skip-unsupported, an explicit "no"
       // counts as set.
       if (v.empty() || v == "yes" || v == "no") {
         o.kiosk = v != "no";
         return std::nullopt;
       }
       return "needs yes or no, not '" + v + "'";
     },
     [](const Options& o) { return o.kiosk.has_value(); }},
    {"kiosk-next-after", "SECONDS", true,
     "with --kiosk: the result stays SECONDS (10 to\n"
     "3600, 120 without it) before the intro returns\n"
     "for the next candidate",
     [](Options& o, const std::string& v) -> Fault {
       // The 120 seconds of the help are not filled in here: without the option the field stays
       // empty, so a chosen 120 can be told from the default.
       o.kiosk_next_after = plain_number<int>(v, 10, 3600);
       if (!o.kiosk_next_after) return "needs seconds from 10 to 3600, not '" + v + "'";
       return std::nullopt;
     },
     [](const Options& o) { return o.kiosk_next_after.has_value(); }},
    {"errors-in-window", nullptr, false,
     "show what ends the program before its window in\n"
     "a dialog too (the desktop entry starts it so)",
     [](Options& o, const std::string&) -> Fault {
       o.errors_in_window = true;
       return std::nullopt;
     },
     [](const Options& o) { return o.errors_in_window; }},
    {"help", nullptr, false, "show this help, and exit",
     [](Options& o, const std::string&) -> Fault {
       // Sets a flag and returns, so neither printing nor exiting happens in the setter; acting on
       // it is left to whoever reads Options.
       o.help = true;
       return std::nullopt;
     },
     [](const Options& o) { return o.help; }},
    {"version", nullptr, false, "show the version, and exit",
     [](Options& o, const std::string&) -> Fault {
       o.version = true;
       return std::nullopt;
     },
     [](const Options& o) { return o.version; }},
};

}  // namespace

// The span views the static table, so it stays valid for as long as the program runs and costs no
// copy.
std::span<const OptionRow> option_table() {
  return kOptions;
}

const OptionRow* find_option(std::string_view name) {
  // Matches the whole name exactly, and the names carry no leading dashes: "bank" finds its own
  // row, not "bank-format". An unknown name gives nullptr, so the result must be tested before
  // use.
  const auto found = std::ranges::find(kOptions, name, &OptionRow::name);
  return found == std::end(kOptions) ? nullptr : &*found;
}

std::optional<int> time_limit_minutes(const std::string& value) {
  // "45" gives 45; "0", "601", "045" and "45 min" give nothing.
  return plain_number<int>(value, 1, 600);
}
