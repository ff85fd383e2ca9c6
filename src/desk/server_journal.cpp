/*
 * Keeps one sitting's calls to the exam server on disk as lines of JSON, a heading first and then
 * its choices and submit in the order they were appended. begin creates the file, append adds to
 * it and remove deletes it. On a later start, left reads the folder back through parse, which
 * refuses files that do not have the form begin and append write, so that the calls can be sent
 * again. Each line is synced before its writer returns, so a caller may send a call once append
 * has come back.
 */
#include "desk/server_journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "attempt/candidate_name.h"
#include "files/regular_file.h"
#include "files/state_folder.h"
#include "text/error_line.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A sitting is a few hundred calls; anything larger was not written by us.
constexpr std::size_t kMaxJournalBytes = 1024 * 1024;
constexpr std::size_t kMaxJournals = 100;

fs::path folder() {
  return state_folder() / "server-sittings";
}

// One write may take fewer bytes than asked: of 11, a first round that takes 4 leaves 7 for the
// next. fdatasync then holds the caller until the line is on disk, which is what lets a call be
// journaled before it is sent.
void write_line(int fd, const std::string& line) {
  std::string text = line + "\n";
  const char* at = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, at, left);
    if (written < 0) throw std::runtime_error("cannot write the sitting's journal");
    at += written;
    left -= static_cast<std::size_t>(written);
  }
  if (::fdatasync(fd) != 0) throw std::runtime_error("cannot write the sitting's journal");
}

bool is_uuid(const std::string& text) {
  return text.size() == 36 && std::all_of(text.begin(), text.end(), [](char c) {
           return std::isxdigit(static_cast<unsigned char>(c)) || c == '-';
         });
}

// A call as this desk writes them, and no other.
bool is_journal_call(const json& line, const std::string& attempt_id) {
  if (!line.is_object() || !line.contains("function") || !line.contains("arguments")) return false;
  const json& arguments = line["arguments"];
  // The first argument names the sitting, so a line that belongs to another one makes parse refuse
  // the whole file.
  if (!arguments.is_array() || arguments.empty() || arguments[0] != attempt_id) return false;
  if (line["function"] == "choice") {
    return arguments.size() == 4 && arguments[1].is_string() && arguments[3].is_string() &&
           (arguments[2].is_null() || arguments[2].is_string());
  }
  if (line["function"] == "submit") {
    return arguments.size() == 2 && (arguments[1] == "true" || arguments[1] == "false");
  }
  return false;
}

}  // namespace

std::optional<ServerJournal::Read> ServerJournal::parse(std::string_view journal,
                                                        std::string_view file_stem) {
  // Line by line as getline reads them: the last one may lack its line end.
  std::size_t at = 0;
  // Take 3 bytes: a letter, a line feed, a letter. The first line ends at 1 and moves at to 2; the
  // second finds no line feed, ends at 3 and moves at to 4, past the end, so the next call returns
  // nullopt.
  const auto next_line = [&journal, &at]() -> std::optional<std::string_view> {
    if (at >= journal.size()) return std::nullopt;
    const std::size_t end = std::min(journal.find('\n', at), journal.size());
    const std::string_view line = journal.substr(at, end - at);
    at = end + 1;
    return line;
  };
  const auto first = next_line();
  if (!first) return std::nullopt;
  // With exceptions off, text that is not JSON gives a discarded value, which the object check
  // rejects too.
  const json head = json::parse(*first, nullptr, false);
  if (!head.is_object()) return std::nullopt;
  ServerJournal::Read read;
  for (auto [key, field] : {std::pair<const char*, std::string*>{"target", &read.heading.target},
                            {"exam", &read.heading.exam},
                            {"attempt_id", &read.heading.attempt_id},
                            {"candidate", &read.heading.candidate}}) {
    if (!head.contains(key) || !head[key].is_string()) return std::nullopt;
    *field = head[key].get<std::string>();
  }
  // begin names the file after the attempt id, so a journal under another name is refused.
  if (!is_uuid(read.heading.attempt_id) || file_stem != read.heading.attempt_id ||
      candidate_name_fault(read.heading.candidate)) {
    return std::nullopt;
  }
  while (const auto text = next_line()) {
    const json line = json::parse(*text, nullptr, false);
    // A last line cut short by a crash is the one call never sent; others are not ours.
    if (line.is_discarded() && at >= journal.size()) break;
    if (!is_journal_call(line, read.heading.attempt_id)) return std::nullopt;
    read.calls.push_back({line["function"].get<std::string>(), line["arguments"]});
  }
  return read;
}

ServerJournal ServerJournal::begin(const Heading& heading) {
  // Errors from making the folder are not checked here: without a folder the open below fails and
  // throws.
  const fs::path where = folder();
  std::error_code error;
  fs::create_directories(where, error);
  fs::permissions(where, fs::perms::owner_all, error);
  const fs::path path = where / (heading.attempt_id + ".jsonl");
  // O_EXCL makes a second begin for the same id fail instead of overwriting calls already kept.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) throw std::runtime_error("cannot write the sitting's journal in " + where.string());
  try {
    write_line(fd, json{{"target", heading.target},
                        {"exam", heading.exam},
                        {"attempt_id", heading.attempt_id},
                        {"candidate", heading.candidate}}
                       .dump(-1, ' ', false, json::error_handler_t::replace));
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  return ServerJournal(path.string());
}

void ServerJournal::append(const Call& call) const {
  // Without O_CREAT, an append that comes after remove throws rather than starting a file that has
  // no heading.
  const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) throw std::runtime_error("cannot write the sitting's journal " + path_);
  try {
    write_line(fd, json{{"function", call.function}, {"arguments", call.arguments}}.dump());
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
}

void ServerJournal::remove() const {
  std::error_code ignored;
  fs::remove(path_, ignored);
}

std::vector<std::pair<ServerJournal, ServerJournal::Read>> ServerJournal::left(
    const std::string& target, const std::optional<std::string>& exam) {
  std::vector<std::pair<fs::file_time_type, fs::path>> files;
  std::error_code error;
  // A folder that does not exist yet only sets error, and the loop runs over nothing.
  for (const auto& entry : fs::directory_iterator(folder(), error)) {
    if (entry.path().extension() == ".jsonl" && entry.is_regular_file(error)) {
      files.emplace_back(entry.last_write_time(error), entry.path());
    }
    if (files.size() >= kMaxJournals) break;
  }
  // Oldest write first, with the path settling ties; the caller sends the sittings on in this
  // order.
  std::sort(files.begin(), files.end());
  std::vector<std::pair<ServerJournal, Read>> found;
  for (const auto& [when, path] : files) {
    std::optional<Read> read;
    try {
      // An exception here leaves read empty, so an unreadable file gets the same warning as one
      // parse refused.
      read = parse(read_regular_file(path.string(), kMaxJournalBytes), path.stem().string());
    } catch (const std::exception&) {
    }
    if (!read) {
      print_error("warning: " + path.string() +
                  " is not a sitting's journal as this program writes them; it is left as it is");
      continue;
    }
    if (read->heading.target == target && (!exam || read->heading.exam == *exam)) {
      found.emplace_back(ServerJournal(path.string()), std::move(*read));
    }
  }
  return found;
}
