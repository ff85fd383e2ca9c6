/*
 * Runs the invigilator's window on Tk's event loop and leaves the talk with the server to jobs
 * posted on line_. A job hands its result back with line.reply, and poll_ runs those replies in
 * the loop every 100 ms, so widgets and members are changed there alone. refresh fetches the room,
 * show parses it, and show_rows and fit_columns bring the table up to date. An action goes through
 * chosen, confirmed and act, then asks for a refresh; rows_, the rows last shown, is where it
 * finds its sitting.
 */
#include "room/room_window.h"

#include <tk.h>

#include <set>

#include "quiz/main_window.h"
#include "records_module/records_client.h"

using nlohmann::json;

namespace {

// The order is that of RoomRow::cells, and kHeadings runs alongside by index. A new column has to
// be added in all three places, and in the lists written out in build_table and show_rows.
constexpr const char* kColumns[] = {"desk", "started", "answered", "left", "heard", "state"};
constexpr const char* kHeadings[] = {"Desk",      "Started",    "Answered",
                                     "Time left", "Last heard", "State"};

}  // namespace

RoomWindow::RoomWindow(tk::Interp& tk, const std::string& target)
    : tk_(tk), target_(target), line_(target) {
  // The widgets come first, since the replies write to them. poll_ is started once here and then
  // sets itself again; without it no reply would ever be run.
  build();
  poll_.schedule(100);
  refresh();
}

void RoomWindow::build() {
  tk_.call("wm", "title", ".", "Exam room");
  const std::string frame = tk_.create("ttk::frame", ".", "-padding", 8);
  tk_.call("pack", frame, "-fill", "both", "-expand", 1);
  build_table(frame);
  const std::string bar = frame + ".actions";
  tk_.call("ttk::frame", bar, "-padding", tk::list(0, 8, 0, 0));
  build_actions(bar);
  status_ = frame + ".status";
  answer_ = frame + ".answer";
  // Wrapped, not cut: a lockout or the server's refusal is read whole.
  tk_.call("ttk::label", status_, "-text", "Asking the server\u2026", "-padding",
           tk::list(0, 2, 0, 0), "-wraplength", 950);
  tk_.call("ttk::label", answer_, "-text", "", "-padding", tk::list(0, 6, 0, 0), "-wraplength",
           950);

  // The packer hands out space in this order: the status line takes the bottom edge, the answer
  // sits above it, then the buttons and the scroll bars. The table comes last and gets what
  // remains, so in a small window it shrinks before the lines and buttons do.
  tk_.call("pack", status_, "-side", "bottom", "-fill", "x");
  tk_.call("pack", answer_, "-side", "bottom", "-fill", "x");
  tk_.call("pack", bar, "-side", "bottom", "-fill", "x");
  tk_.call("pack", frame + ".across", "-side", "bottom", "-fill", "x");
  tk_.call("pack", frame + ".scroll", "-side", "right", "-fill", "y");
  tk_.call("pack", table_, "-side", "left", "-fill", "both", "-expand", 1);
}

// The sittings' table with its two scroll bars (frame.scroll, frame.across).
void RoomWindow::build_table(const std::string& frame) {
  table_ = frame + ".sittings";
  tk::Obj columns = tk::list(std::string_view(kColumns[0]), std::string_view(kColumns[1]),
                             std::string_view(kColumns[2]), std::string_view(kColumns[3]),
                             std::string_view(kColumns[4]), std::string_view(kColumns[5]));
  // "browse" allows one selected row at most, which lets chosen take the selection as a single id.
  tk_.call("ttk::treeview", table_, "-columns", columns, "-selectmode", "browse", "-height", 14);
  tk_.call(table_, "heading", "#0", "-text", "Candidate / Exam");
  for (std::size_t i = 0; i < std::size(kColumns); ++i) {
    tk_.call(table_, "heading", std::string_view(kColumns[i]), "-text",
             std::string_view(kHeadings[i]));
  }
  // fit_columns sets the widths. A stretching column would be resized with the window, and the
  // horizontal scroll bar could not do its work.
  tk_.call(table_, "column", "#0", "-stretch", 0);
  for (const char* column : kColumns)
    tk_.call(table_, "column", std::string_view(column), "-stretch", 0);
  tk_.call(table_, "tag", "configure", "flagged", "-background", "#f8d0d0");
  tk_.call(table_, "tag", "configure", "released", "-background", "#f8ecc0");
  tk_.call(table_, "tag", "configure", "finished", "-foreground", "#555555");
  const std::string scroll = frame + ".scroll";
  tk_.call("ttk::scrollbar", scroll, "-orient", "vertical", "-command", tk::list(table_, "yview"));
  const std::string across = frame + ".across";
  tk_.call("ttk::scrollbar", across, "-orient", "horizontal", "-command",
           tk::list(table_, "xview"));
  tk_.call(table_, "configure", "-yscrollcommand", tk::list(scroll, "set"), "-xscrollcommand",
           tk::list(across, "set"));
}

// Minutes, Reason, and the three actions, each also Alt and its letter.
void RoomWindow::build_actions(const std::string& bar) {
  minutes_var_ = tk_.new_name("room_minutes");
  reason_var_ = tk_.new_name("room_reason");
  tk_.set_var(minutes_var_, "10");
  tk_.set_var(reason_var_, "");
  tk_.call("ttk::label", bar + ".minutes_label", "-text", "Minutes:");
  tk_.call("ttk::spinbox", bar + ".minutes", "-from", 1, "-to", 1440, "-width", 5, "-textvariable",
           minutes_var_);
  tk_.call("ttk::label", bar + ".reason_label", "-text", "Reason:");
  tk_.call("ttk::entry", bar + ".reason", "-width", 28, "-textvariable", reason_var_);
  // The commands are members because the buttons and key bindings call them by name for as long as
  // the window stands.
  grant_command_ = tk::Command(tk_, [this](tk::Args) { grant(); });
  release_command_ = tk::Command(tk_, [this](tk::Args) { release(); });
  end_command_ = tk::Command(tk_, [this](tk::Args) { end(); });
  // Alt and the underlined letter press a button, for an invigilator at
  // the keyboard.
  const struct {
    const char* part;
    const char* text;
    const char* key;
    const tk::Command& command;
  } actions[] = {{".grant", "Grant extra time", "<Alt-Key-g>", grant_command_},
                 {".release", "Release", "<Alt-Key-r>", release_command_},
                 {".end", "End sitting", "<Alt-Key-e>", end_command_}};
  for (const auto& action : actions) {
    tk_.call("ttk::button", bar + action.part, "-text", std::string(action.text), "-underline", 0,
             "-command", action.command.name());
    // Bound to the main window, so the keys work whichever of its widgets has the focus. The
    // underline at index 0 marks the first letter, so each key has to be the first letter of its
    // button's text.
    tk_.call("bind", ".", std::string(action.key), action.command.name());
  }
  for (const std::string part :
       {".minutes_label", ".minutes", ".reason_label", ".reason", ".grant", ".release", ".end"}) {
    tk_.call("pack", bar + part, "-side", "left", "-padx", tk::list(0, 6));
  }
}

// The room as the server has it now; one question at a time.
void RoomWindow::refresh() {
  // Set before the early return: a slow answer makes a turn pass without a question, but the turns
  // go on.
  refresh_.schedule(kRefreshMs);
  if (fetching_) return;
  fetching_ = true;
  // The job runs off the event loop, so it works on its own copy of the target and on local
  // strings, and touches no member.
  const std::string target = target_;
  line_.post([this, target](ServerLine& line) {
    std::string text, fault;
    try {
      records::room_sittings(target, records::RoomFormat::kJson, [&text](std::string_view chunk) {
        text += chunk;
        return true;
      });
    } catch (const std::exception& e) {
      // A failure is carried back as text, so that show runs in this case too. If it did not,
      // fetching_ would stay true and no further refresh would ask the server.
      fault = e.what();
    }
    line.reply([this, text, fault] { show(text, fault); });
  });
}

void RoomWindow::show(const std::string& json_text, const std::string& fault) {
  // Cleared before anything can return, so a failed or unreadable answer does not block the next
  // question.
  fetching_ = false;
  char now[16];
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  std::strftime(now, sizeof now, "%H:%M:%S", &local);
  // The table keeps its last rows after a failure; the status line tells that they are not fresh.
  if (!fault.empty()) return say("Not updated at " + std::string(now) + ": " + fault);
  // The whole answer is read into these before any widget changes, so one bad row leaves the table
  // as it was instead of half updated.
  std::vector<RoomRow> in_order;  // the server's: by start
  std::string lockouts;
  try {
    const json room = json::parse(json_text);
    for (const json& sitting : room.at("sittings")) in_order.push_back(room_row(sitting));
    for (const json& lockout : room.at("lockouts")) lockouts += " " + lockout_line(lockout);
  } catch (const std::exception& e) {
    return say(std::string("The server's room could not be read: ") + e.what());
  }
  show_rows(in_order);
  say("Updated at " + std::string(now) + ": " + std::to_string(in_order.size()) + " sitting" +
      (in_order.size() == 1 ? "" : "s") + "." + lockouts);
}

// Rows changed in place, never all deleted and inserted again: the row
// chosen and the keyboard's place in the table stay where they were.
void RoomWindow::show_rows(const std::vector<RoomRow>& in_order) {
  std::set<std::string> shown;
  for (const RoomRow& row : in_order) {
    shown.insert(row.attempt_id);
    const std::string text = row.candidate + " \u2014 " + row.exam;
    tk::Obj values = tk::list(row.cells[0], row.cells[1], row.cells[2], row.cells[3], row.cells[4],
                              row.cells[5]);
    if (tk_.call(table_, "exists", row.attempt_id).str() == "1") {
      tk_.call(table_, "item", row.attempt_id, "-text", text, "-values", values, "-tags", row.tag);
      // Each known row goes to the end in turn, and new ones are inserted there, which leaves the
      // server's order. With A, B in the table and B, C, A from the server: moving B leaves A, B;
      // inserting C gives A, B, C; moving A gives B, C, A.
      tk_.call(table_, "move", row.attempt_id, "", "end");
    } else {
      tk_.call(table_, "insert", "", "end", "-id", row.attempt_id, "-text", text, "-values", values,
               "-tags", row.tag);
    }
  }
  // rows_ still holds the previous round here, so the rows to delete must be found before it is
  // refilled below.
  std::vector<std::string> gone;
  for (const auto& [id, row] : rows_) {
    if (!shown.contains(id)) gone.push_back(id);
  }
  // delete takes a list of items; wrapping the id keeps it one item whatever characters it holds.
  for (const std::string& id : gone) tk_.call(table_, "delete", tk::list(id));
  rows_.clear();
  for (const RoomRow& row : in_order) rows_.emplace(row.attempt_id, row);
  // The arrow keys move from the focus row; a table without one ignores them.
  if (!in_order.empty() && tk_.call(table_, "focus").str().empty()) {
    tk_.call(table_, "focus", in_order.front().attempt_id);
  }
  fit_columns(in_order);
}

// Every cell whole: a column as wide as its widest text, the window's
// horizontal scroll bar for what the window cannot hold.
void RoomWindow::fit_columns(const std::vector<RoomRow>& in_order) {
  const auto width = [this](const std::string& font, const std::string& text) {
    return std::stoi(
        std::string(tk_.call("font", "measure", font, "-displayof", table_, text).str()));
  };
  constexpr int kCellPadding = 16;
  constexpr int kTreeIndent = 24;  // the first column keeps room for a tree's indicator
  int tree = width("TkHeadingFont", "Candidate / Exam");
  for (const RoomRow& row : in_order) {
    tree = std::max(tree, width("TkDefaultFont", row.candidate + " \u2014 " + row.exam));
  }
  // The minimum equals the width, so a column cannot be dragged narrower than its text. A widest
  // text of 180 pixels gives 180 + 16 + 24 = 220.
  int needed = tree + kCellPadding + kTreeIndent;
  tk_.call(table_, "column", "#0", "-width", needed, "-minwidth", needed);
  for (std::size_t i = 0; i < std::size(kColumns); ++i) {
    int widest = width("TkHeadingFont", std::string(kHeadings[i]));
    for (const RoomRow& row : in_order)
      widest = std::max(widest, width("TkDefaultFont", row.cells[i]));
    tk_.call(table_, "column", std::string_view(kColumns[i]), "-width", widest + kCellPadding,
             "-minwidth", widest + kCellPadding);
    needed += widest + kCellPadding;
  }
  // The window grows to show every column, as far as the screen allows.
  needed += 40;  // the frame's padding and the vertical scroll bar
  const auto window = tk_.size(".");
  const int screen = tk_.screen_size(".").width;
  // The window is only ever widened, and its height is kept. Tk reports a height of 1 for a window
  // not yet laid out; using that would squash it, so the growth waits for a later refresh. On a
  // screen 1366 wide, a need of 1500 gives 1366 and the scroll bar covers the rest.
  if (needed > window.width && window.height > 1) {
    tk_.call("wm", "geometry", ".",
             std::to_string(std::min(needed, screen)) + "x" + std::to_string(window.height));
  }
}

// The row chosen, as it is now: what an action then does is fixed, whatever
// the next refresh brings while its question is open.
std::optional<RoomRow> RoomWindow::chosen() {
  const std::string selected = std::string(tk_.call(table_, "selection").str());
  // Finds nothing when no row is selected; the callers stop on the empty result.
  const auto found = rows_.find(selected);
  if (found == rows_.end()) {
    answer("Choose a sitting first.", true);
    return std::nullopt;
  }
  return found->second;
}

// The reason typed goes with this action alone.
json RoomWindow::take_reason() {
  const std::string reason = tk_.get_var(reason_var_);
  // Cleared as it is read, so it cannot slip into the next action. The callers take it after the
  // confirmation, and a declined question therefore leaves the typed reason in its field.
  tk_.set_var(reason_var_, "");
  return reason.empty() ? json(nullptr) : json(reason);
}

void RoomWindow::act(const std::string& function, json arguments, const std::string& done) {
  answer("Asking the server\u2026", false);
  // Everything is captured by copy, since the job and its reply run after this call has returned.
  line_.post([this, function, arguments, done](ServerLine& line) {
    const auto reply = line.call(function, arguments);
    line.reply([this, reply, done] {
      const bool refused = reply.outcome != ServerLine::Outcome::kDone;
      answer(refused ? reply.text : done, refused);
      // Done after a refusal as well, as the row may be out of date. If a fetch is already under
      // way, this call only sets the timer again.
      refresh();
    });
  });
}

void RoomWindow::grant() {
  const auto row = chosen();
  if (!row) return;
  // Read once, before the question: the number agreed to is the number sent and reported, even if
  // the field changes meanwhile.
  const std::string minutes = tk_.get_var(minutes_var_);
  if (!confirmed("Grant extra time?", "Grant " + minutes + " more minutes to " + row->candidate +
                                          "'s sitting of " + row->exam + "?")) {
    return;
  }
  // The braces make a JSON array, so the arguments go by position.
  act("grant_sitting", {row->attempt_id, minutes, take_reason()},
      "Granted " + minutes + " minutes to " + row->candidate + ".");
}

void RoomWindow::release() {
  const auto row = chosen();
  if (!row) return;
  if (!confirmed("Release the sitting?",
                 "Release " + row->candidate +
                     "'s sitting? Its time stops, and it goes on at the desk where " +
                     row->candidate + " starts the exam again.")) {
    return;
  }
  act("release", {row->attempt_id, take_reason()}, "Released " + row->candidate + "'s sitting.");
}

void RoomWindow::end() {
  const auto row = chosen();
  if (!row) return;
  if (!confirmed("End the sitting?",
                 "End " + row->candidate + "'s sitting now? It is marked as it stands.")) {
    return;
  }
  act("end", {row->attempt_id, take_reason()}, "Ended " + row->candidate + "'s sitting.");
}

bool RoomWindow::confirmed(const std::string& title, const std::string& message) {
  // "no" is the default button, so a stray Enter does not carry out the action.
  return tk_.call("tk_messageBox", "-parent", ".", "-type", "yesno", "-icon", "question", "-title",
                  title, "-message", message, "-default", "no")
             .str() == "yes";
}

// The server's answer to the last action, until the next one: the
// refreshes write beneath it.
void RoomWindow::answer(const std::string& text, bool refused) {
  tk_.call(answer_, "configure", "-text", text, "-foreground",
           std::string_view(refused ? "#b00000" : "black"));
}

void RoomWindow::say(const std::string& text) {
  tk_.call(status_, "configure", "-text", text);
}

int run_room_window(const Options& options, const char* program_path) {
  // Tcl wants to know the executable before the first interpreter is made, so this stays first.
  tk::find_executable(program_path);
  tk::Interp tk("quiz");
  set_up_main_window(tk, options);
  tk.call("wm", "geometry", ".", "980x460");
  // options.room must hold a target here; it is not checked. The room is declared after the
  // interpreter it refers to, and so is destroyed before it.
  RoomWindow room(tk, *options.room);
  Tk_MainLoop();
  return 0;
}
