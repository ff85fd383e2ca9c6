#include "commands/command.h"
#include "commands/standard_output.h"
#include "records_module/records_client.h"
#include "room/room_window.h"

namespace commands {

// --room TARGET: the exam room in a window; with --once, as CSV.
int show_room(const Invocation& call) {
  const std::string& target = *call.options.room;
  if (call.options.once) {
    return write_out_stream([&](const WritePiece& write) {
      return records::room_sittings(target, records::RoomFormat::kCsv, write);
    });
  }
  return run_room_window(call.options, call.program_path);
}

}  // namespace commands
