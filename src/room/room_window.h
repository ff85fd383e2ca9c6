#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "desk/server_line.h"
#include "exam/options.h"
#include "room/room_rows.h"
#include "tk/command.h"
#include "tk/event_calls.h"
#include "tk/interp.h"

// The invigilator's view (--room): every sitting of the day's exams as the
// server has it, refreshed every few seconds, silent desks and sittings
// over time flagged; extra time, a release or an end for the sitting chosen.
// Every call to the server is made off the event loop.
class RoomWindow {
 public:
  RoomWindow(tk::Interp& tk, const std::string& target);
  RoomWindow(const RoomWindow&) = delete;
  RoomWindow& operator=(const RoomWindow&) = delete;

  static constexpr int kRefreshMs = 5000;

 private:
  void build();
  void build_table(const std::string& frame);
  void build_actions(const std::string& bar);
  void refresh();
  void show(const std::string& json_text, const std::string& fault);
  void show_rows(const std::vector<RoomRow>& in_order);
  void fit_columns(const std::vector<RoomRow>& in_order);
  std::optional<RoomRow> chosen();
  nlohmann::json take_reason();
  void act(const std::string& function, nlohmann::json arguments, const std::string& done);
  void grant();
  void release();
  void end();
  bool confirmed(const std::string& title, const std::string& message);
  void answer(const std::string& text, bool refused);
  void say(const std::string& text);

  tk::Interp& tk_;
  std::string target_;
  ServerLine line_;
  std::string table_, answer_, status_, minutes_var_, reason_var_;
  std::map<std::string, RoomRow> rows_;  // by attempt id
  tk::Command grant_command_, release_command_, end_command_;
  bool fetching_ = false;
  tk::TimerCall poll_{[this] {
    line_.run_replies();
    poll_.schedule(100);
  }};
  tk::TimerCall refresh_{[this] { refresh(); }};
};

// --room TARGET: the window until it is closed.
int run_room_window(const Options& options, const char* program_path);
