#pragma once

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// One sitting as the room's window shows it, from the server's row.
struct RoomRow {
  std::string attempt_id, candidate, exam;
  std::vector<std::string> cells;  // desk, started, answered, time left, last heard, state
  // "flagged" (silent, or over time), "released", "finished", or "".
  std::string tag;
};

// Throws nlohmann::json::exception for a row that is not the server's.
// Times are shown in the desk's local time.
RoomRow room_row(const nlohmann::json& sitting);

// A lockout after too many wrong access codes, as a sentence for the
// window's status line. Throws as room_row does.
std::string lockout_line(const nlohmann::json& lockout);
