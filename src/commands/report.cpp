#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>

#include "commands/command.h"
#include "commands/standard_output.h"
#include "records_module/records_client.h"
#include "text/error_line.h"

namespace commands {

namespace {

// Writes text to path through a file beside it, renamed over it once whole,
// so a full disk never leaves half a report under the name. Only a regular
// file or a new name is written: a folder or a device is refused. The page
// shows the key, so a new report is for its owner alone (0600), and a file
// replaced keeps the mode it had.
int write_file(const std::string& path, const std::string& text) {
  struct stat existing {};
  const bool exists = ::lstat(path.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) {
    print_error("cannot write " + path + ": it is a folder");
    return 1;
  }
  if (exists && !S_ISREG(existing.st_mode)) {
    print_error("cannot write " + path + ": it is not a regular file");
    return 1;
  }
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    print_error("cannot write " + path + ": " + std::strerror(errno));
    return 1;
  }
  bool written = ::fchmod(fd, exists ? existing.st_mode & 07777 : 0600) == 0;
  for (std::size_t done = 0; written && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    written = n > 0;
    if (written) done += static_cast<std::size_t>(n);
  }
  const int cause = errno;
  written = ::close(fd) == 0 && written;
  if (written && ::rename(temporary.c_str(), path.c_str()) == 0) return 0;
  print_error("cannot write " + path + ": " + std::strerror(cause != 0 ? cause : errno));
  ::unlink(temporary.c_str());
  return 1;
}

}  // namespace

// --report TARGET: the item analysis of the store (of the bank given, with
// --bank), as HTML, or JSON when --output names a .json file.
int report(const Invocation& call) {
  const Options& options = call.options;
  const bool as_json = options.output && options.output->ends_with(".json");
  const auto format = as_json ? records::ReportFormat::kJson : records::ReportFormat::kHtml;
  std::optional<std::span<const Question>> bank;
  if (options.bank) bank = call.questions;
  if (!options.output) {
    return write_out_stream([&](const WritePiece& write) {
      return records::write_report(*options.report, bank, format, write);
    });
  }
  std::string report;
  records::write_report(*options.report, bank, format, [&report](std::string_view piece) {
    report += piece;
    return true;
  });
  return write_file(*options.output, report);
}

}  // namespace commands
