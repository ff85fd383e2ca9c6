#pragma once

#include <functional>
#include <string>
#include <string_view>

// Standard output, where a command's product goes (a listing, an export, a
// bank, a report).

// A file opened later must never get the number of a closed standard stream:
// the store would become "standard output", and an export would be written
// into it. Closed ones are opened on /dev/null, in order, so each gets its
// own; called first thing.
void fill_closed_standard_streams();

// Writes what a task produced to standard output, and closes it. A write or
// close that fails (a full disk, a closed pipe) is one line and status 1, so
// an export cut short never passes for a whole one. A task's output may come
// in pieces (an export, as the store is read): the first piece that cannot
// be written stops it.
using WritePiece = std::function<bool(std::string_view piece)>;
int write_out_stream(const std::function<bool(const WritePiece& write)>& task);
int write_out(const std::string& text);
