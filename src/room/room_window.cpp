#include "room/room_window.h"

#include <tk.h>

#include "quiz/main_window.h"
#include "records_module/records_client.h"

using nlohmann::json;

namespace {

constexpr const char* kColumns[] = {"desk", "started", "answered", "left", "heard", "state"};
constexpr const char* kHeadings[] = {"Desk",      "Started",    "Answered",
                                     "Time left", "Last heard", "State"};

json text_or_null(const std::string& text) {
  return text.empty() ? json(nullptr) : json(text);
}

}  // namespace

RoomWindow::RoomWindow(tk::Interp& tk, const std::string& target)
    : tk_(tk), target_(target), line_(target) {
  build();
  poll_.schedule(100);
  refresh();
}

void RoomWindow::build() {
  tk_.call("wm", "title", ".", "Exam room");
  const std::string frame = tk_.create("ttk::frame", ".", "-padding", 8);
  tk_.call("pack", frame, "-fill", "both", "-expand", 1);

  table_ = frame + ".sittings";
  tk::Obj columns = tk::list(std::string_view(kColumns[0]), std::string_view(kColumns[1]),
                             std::string_view(kColumns[2]), std::string_view(kColumns[3]),
                             std::string_view(kColumns[4]), std::string_view(kColumns[5]));
  tk_.call("ttk::treeview", table_, "-columns", columns, "-selectmode", "browse", "-height", 14);
  tk_.call(table_, "heading", "#0", "-text", "Candidate / Exam");
  for (std::size_t i = 0; i < std::size(kColumns); ++i) {
    tk_.call(table_, "heading", std::string_view(kColumns[i]), "-text",
             std::string_view(kHeadings[i]));
  }
  tk_.call(table_, "column", "#0", "-width", 230, "-stretch", 0);
  for (const char* column : {"desk", "started", "answered", "left", "heard"}) {
    tk_.call(table_, "column", std::string_view(column), "-width", 95, "-stretch", 0);
  }
  tk_.call(table_, "column", "state", "-width", 280);
  tk_.call(table_, "tag", "configure", "flagged", "-background", "#f8d0d0");
  tk_.call(table_, "tag", "configure", "released", "-background", "#f8ecc0");
  tk_.call(table_, "tag", "configure", "finished", "-foreground", "#555555");
  const std::string scroll = frame + ".scroll";
  tk_.call("ttk::scrollbar", scroll, "-orient", "vertical", "-command", tk::list(table_, "yview"));
  tk_.call(table_, "configure", "-yscrollcommand", tk::list(scroll, "set"));

  const std::string bar = frame + ".actions";
  tk_.call("ttk::frame", bar, "-padding", tk::list(0, 8, 0, 0));
  minutes_var_ = tk_.new_name("room_minutes");
  reason_var_ = tk_.new_name("room_reason");
  tk_.set_var(minutes_var_, "10");
  tk_.call("ttk::label", bar + ".minutes_label", "-text", "Minutes:");
  tk_.call("ttk::spinbox", bar + ".minutes", "-from", 1, "-to", 1440, "-width", 5, "-textvariable",
           minutes_var_);
  tk_.call("ttk::label", bar + ".reason_label", "-text", "Reason:");
  tk_.call("ttk::entry", bar + ".reason", "-width", 28, "-textvariable", reason_var_);
  grant_command_ = tk::Command(tk_, [this](tk::Args) { grant(); });
  release_command_ = tk::Command(tk_, [this](tk::Args) { release(); });
  end_command_ = tk::Command(tk_, [this](tk::Args) { end(); });
  tk_.call("ttk::button", bar + ".grant", "-text", "Grant extra time", "-command",
           grant_command_.name());
  tk_.call("ttk::button", bar + ".release", "-text", "Release", "-command",
           release_command_.name());
  tk_.call("ttk::button", bar + ".end", "-text", "End sitting", "-command", end_command_.name());
  for (const std::string part :
       {".minutes_label", ".minutes", ".reason_label", ".reason", ".grant", ".release", ".end"}) {
    tk_.call("pack", bar + part, "-side", "left", "-padx", tk::list(0, 6));
  }
  status_ = frame + ".status";
  // Wrapped, not cut: a lockout or the server's refusal is read whole.
  tk_.call("ttk::label", status_, "-text", "Asking the server\u2026", "-padding",
           tk::list(0, 6, 0, 0), "-wraplength", 950);

  tk_.call("pack", status_, "-side", "bottom", "-fill", "x");
  tk_.call("pack", bar, "-side", "bottom", "-fill", "x");
  tk_.call("pack", scroll, "-side", "right", "-fill", "y");
  tk_.call("pack", table_, "-side", "left", "-fill", "both", "-expand", 1);
}

// The room as the server has it now; one question at a time.
void RoomWindow::refresh() {
  refresh_.schedule(kRefreshMs);
  if (fetching_) return;
  fetching_ = true;
  const std::string target = target_;
  line_.post([this, target](ServerLine& line) {
    std::string text, fault;
    try {
      records::room_sittings(target, records::RoomFormat::kJson, [&text](std::string_view chunk) {
        text += chunk;
        return true;
      });
    } catch (const std::exception& e) {
      fault = e.what();
    }
    line.reply([this, text, fault] { show(text, fault); });
  });
}

void RoomWindow::show(const std::string& json_text, const std::string& fault) {
  fetching_ = false;
  char now[16];
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  std::strftime(now, sizeof now, "%H:%M:%S", &local);
  if (!fault.empty()) return say("Not updated at " + std::string(now) + ": " + fault);
  std::vector<RoomRow> in_order;  // the server's: by start
  std::string lockouts;
  try {
    const json room = json::parse(json_text);
    for (const json& sitting : room.at("sittings")) in_order.push_back(room_row(sitting));
    for (const json& lockout : room.at("lockouts")) lockouts += " " + lockout_line(lockout);
  } catch (const std::exception& e) {
    return say(std::string("The server's room could not be read: ") + e.what());
  }
  const std::string selected = std::string(tk_.call(table_, "selection").str());
  tk_.call(table_, "delete", tk_.call(table_, "children", ""));
  std::map<std::string, RoomRow> rows;
  for (RoomRow& row : in_order) {
    tk::Obj values = tk::list(row.cells[0], row.cells[1], row.cells[2], row.cells[3], row.cells[4],
                              row.cells[5]);
    tk_.call(table_, "insert", "", "end", "-id", row.attempt_id, "-text",
             row.candidate + " \u2014 " + row.exam, "-values", values, "-tags", row.tag);
    const std::string id = row.attempt_id;
    rows.emplace(id, std::move(row));
  }
  if (!selected.empty() && rows.contains(selected)) tk_.call(table_, "selection", "set", selected);
  rows_ = std::move(rows);
  say("Updated at " + std::string(now) + ": " + std::to_string(rows_.size()) + " sitting" +
      (rows_.size() == 1 ? "" : "s") + "." + lockouts);
}

const RoomRow* RoomWindow::chosen() {
  const std::string selected = std::string(tk_.call(table_, "selection").str());
  const auto found = rows_.find(selected);
  if (found == rows_.end()) {
    say("Choose a sitting first.");
    return nullptr;
  }
  return &found->second;
}

void RoomWindow::act(const std::string& function, json arguments, const std::string& done) {
  say("Asking the server\u2026");
  line_.post([this, function, arguments, done](ServerLine& line) {
    const auto reply = line.call(function, arguments);
    line.reply([this, reply, done] {
      say(reply.outcome == ServerLine::Outcome::kDone ? done : reply.text);
      refresh();
    });
  });
}

void RoomWindow::grant() {
  const RoomRow* row = chosen();
  if (row == nullptr) return;
  const std::string minutes = tk_.get_var(minutes_var_);
  act("grant", {row->exam, row->candidate, minutes, text_or_null(tk_.get_var(reason_var_))},
      "Granted " + minutes + " minutes to " + row->candidate + ".");
}

void RoomWindow::release() {
  const RoomRow* row = chosen();
  if (row == nullptr) return;
  if (!confirmed("Release the sitting?",
                 "Release " + row->candidate +
                     "'s sitting? Its time stops, and it goes on at the desk where " +
                     row->candidate + " starts the exam again.")) {
    return;
  }
  act("release", {row->attempt_id, text_or_null(tk_.get_var(reason_var_))},
      "Released " + row->candidate + "'s sitting.");
}

void RoomWindow::end() {
  const RoomRow* row = chosen();
  if (row == nullptr) return;
  if (!confirmed("End the sitting?",
                 "End " + row->candidate + "'s sitting now? It is marked as it stands.")) {
    return;
  }
  act("end", {row->attempt_id, text_or_null(tk_.get_var(reason_var_))},
      "Ended " + row->candidate + "'s sitting.");
}

bool RoomWindow::confirmed(const std::string& title, const std::string& message) {
  return tk_.call("tk_messageBox", "-parent", ".", "-type", "yesno", "-icon", "question", "-title",
                  title, "-message", message, "-default", "no")
             .str() == "yes";
}

void RoomWindow::say(const std::string& text) {
  tk_.call(status_, "configure", "-text", text);
}

int run_room_window(const Options& options, const char* program_path) {
  tk::find_executable(program_path);
  tk::Interp tk("quiz");
  set_up_main_window(tk, options);
  tk.call("wm", "geometry", ".", "980x460");
  RoomWindow room(tk, *options.room);
  Tk_MainLoop();
  return 0;
}
