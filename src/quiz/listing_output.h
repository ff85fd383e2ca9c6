#pragma once

#include <string_view>

// Writes all of bytes to the file descriptor, retrying short writes. A closed
// descriptor or a pipe without a reader loses the text but neither raises
// SIGPIPE nor reports anything: the listing is a courtesy, the window is what
// matters.
void write_listing(int fd, std::string_view bytes);
