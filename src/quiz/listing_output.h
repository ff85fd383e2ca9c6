#pragma once

#include <tcl.h>

#include <string>
#include <string_view>

// Writes all of bytes to the file descriptor, retrying short writes. A closed
// descriptor or a pipe without a reader loses the text but neither raises
// SIGPIPE nor reports anything: the listing is a courtesy, the window is what
// matters. Returns whether all of it was written.
bool write_listing(int fd, std::string_view bytes);

// The listing's way out, which never waits on a reader. To a file or a
// terminal it is written at once. To a pipe or a socket, what fits now goes
// at once (a whole listing in one write when the pipe has room for it), and
// the rest from the event loop as the reader takes it: a reader that never
// reads costs the window nothing.
class ListingOutput {
 public:
  explicit ListingOutput(int fd) : fd_(fd) {}
  ~ListingOutput();
  ListingOutput(const ListingOutput&) = delete;
  ListingOutput& operator=(const ListingOutput&) = delete;

  void write(std::string_view bytes);
  // Bytes still waiting for the reader.
  std::size_t waiting() const { return pending_.size(); }

 private:
  void write_what_fits();
  void wait_for_reader(bool wait);
  static void writable(ClientData data, int mask);

  int fd_;
  std::string pending_;
  bool waiting_for_reader_ = false;
};
