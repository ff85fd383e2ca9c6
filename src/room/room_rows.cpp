/*
 * Turns the server's JSON rows into the texts the room's window shows. Values are read as strings,
 * numbers included, and a missing key or another type throws, so no half-filled row comes back.
 * room_row puts the cells together in column order, with state_text for the last one and tag_of
 * for the row's colour.
 */
#include "room/room_rows.h"

#include <cstdio>
#include <ctime>

#include "exam/exam_timer.h"

namespace {

using nlohmann::json;

// "2026-12-16T09:05:00Z" as the local "09:05:00"; the text itself if it is
// no such time.
std::string local_time(const std::string& iso) {
  std::tm utc{};
  char zone = 0;
  // All seven conversions must succeed, the last being the letter after the seconds. A time with
  // an offset such as +01:00 fails the test for Z and is shown as it came.
  if (std::sscanf(iso.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &utc.tm_year, &utc.tm_mon, &utc.tm_mday,
                  &utc.tm_hour, &utc.tm_min, &utc.tm_sec, &zone) != 7 ||
      zone != 'Z') {
    return iso;
  }
  // tm counts years from 1900 and months from 0, so 2026-12 becomes 126 and 11. timegm then reads
  // the fields as UTC, where mktime would take them for local time.
  utc.tm_year -= 1900;
  utc.tm_mon -= 1;
  const std::time_t t = timegm(&utc);
  std::tm local{};
  localtime_r(&t, &local);
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S", &local);
  return text;
}

std::string state_text(const json& sitting) {
  const std::string state = sitting.at("state").get<std::string>();
  // The score is read for these two states only; the others are shown by their bare name.
  if (state != "finished" && state != "ended") return state;
  std::string text = state == "ended" ? "ended by the invigilator" : "finished";
  text += ": " + sitting.at("score").get<std::string>() + "/" +
          sitting.at("questions").get<std::string>() + " (" +
          sitting.at("percent").get<std::string>() + ")";
  const std::string passed = sitting.at("passed").get<std::string>();
  // Any other value adds nothing, so a sitting without a verdict shows its score alone.
  if (passed == "true") text += ", passed";
  if (passed == "false") text += ", not passed";
  return text;
}

std::string tag_of(const std::string& state) {
  // These names must match the tags that RoomWindow::build_table gives colours to.
  if (state == "silent" || state == "over time") return "flagged";
  if (state == "released") return "released";
  if (state == "finished" || state == "ended") return "finished";
  return "";
}

}  // namespace

std::string lockout_line(const json& lockout) {
  const std::string desk = lockout.at("desk").get<std::string>();
  return "Too many wrong access codes or tickets: no sitting of " + lockout.at("exam").get<std::string>() +
         " can begin" + (desk.empty() ? "" : " at " + desk) + " before " +
         local_time(lockout.at("until").get<std::string>()) +
         (desk.empty() ? " (quiz --lift-lockout lets them begin now)." : ".");
}

RoomRow room_row(const json& sitting) {
  RoomRow row;
  row.attempt_id = sitting.at("attempt_id").get<std::string>();
  row.candidate = sitting.at("candidate").get<std::string>();
  row.exam = sitting.at("exam").get<std::string>();
  const std::string left = sitting.at("seconds_left").get<std::string>();
  // Six cells in the order of the window's columns, which reads them by index.
  row.cells = {sitting.at("desk").get<std::string>(),
               local_time(sitting.at("started_at").get<std::string>()),
               sitting.at("answered").get<std::string>() + " of " +
                   sitting.at("questions").get<std::string>(),
               left.empty() ? "" : ExamTimer::clock_text(std::chrono::seconds(std::stoll(left))),
               local_time(sitting.at("last_heard").get<std::string>()),
               state_text(sitting)};
  row.tag = tag_of(sitting.at("state").get<std::string>());
  return row;
}
