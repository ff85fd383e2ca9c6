#include "exam/config_file.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "attempt/target_kind.h"
#include "exam/exam_keys.h"
#include "files/regular_file.h"
#include "questions/bank_source.h"
#include "text/utf8.h"

namespace {

constexpr std::size_t kMaxConfigBytes = 64 * 1024;
// The keys a file may set: the options the table marks so, as one text
// for messages ("record, certificate, ...").
bool is_key(std::string_view key) {
  const OptionRow* row = find_option(key);
  return row != nullptr && row->in_files;
}

std::string key_list() {
  std::string list;
  for (const auto& row : option_table()) {
    if (row.in_files) list += (list.empty() ? "" : ", ") + std::string(row.name);
  }
  return list;
}

// A fault of the whole file (line 0) names the file alone.
[[noreturn]] void fail(const std::string& path, int line, const std::string& what) {
  throw ConfigError(path + (line > 0 ? ":" + std::to_string(line) : "") + ": " + what);
}

std::optional<std::string> home_folder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return std::string(entry->pw_dir);
  }
  return std::nullopt;
}

// "~/..." as in a shell, for the keys that name files and folders.
std::string expand_home(const std::string& value) {
  if (!value.starts_with("~/")) return value;
  const auto home = home_folder();
  return home ? *home + value.substr(1) : value;
}

// The keys that name files and folders: "~/" is the home folder, and in an
// exam file a relative name is beside the exam file (a folder shipped whole).
bool names_a_file(std::string_view key) {
  return key == "record" || key == "certificate" || key == "bank" || key == "exam";
}

void check_value(const std::string& path, const std::string& key, ConfigFile::Setting& setting,
                 const std::string& folder) {
  if (names_a_file(key)) {
    setting.value = expand_home(setting.value);
    // A server's target is no file name.
    const bool is_server = key == "record" && target_kind(setting.value) == TargetKind::kPostgres;
    if (!folder.empty() && !setting.value.starts_with('/') && !is_server) {
      setting.value = folder + "/" + setting.value;
    }
  }
  Options scratch;
  if (const auto fault = find_option(key)->set(scratch, setting.value)) {
    fail(path, setting.line, "'" + key + "'" + (fault->starts_with(':') ? "" : " ") + *fault);
  }
}

// "time-limit, bank": keys of this file, each once.
std::vector<std::string> locked_keys(const std::string& path, int line, std::string_view value) {
  std::vector<std::string> keys;
  while (!value.empty()) {
    const auto comma = value.find(',');
    const std::string key(trim_blanks(value.substr(0, comma)));
    value.remove_prefix(comma == std::string_view::npos ? value.size() : comma + 1);
    if (!is_key(key) && key != "seed") {
      fail(path, line,
           "'lock' takes keys of this file (" + key_list() + ") and seed, not '" + key + "'");
    }
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
  }
  if (keys.empty()) fail(path, line, "'lock' needs a value");
  return keys;
}

// What the command line set of a key, before any file filled it in.
bool set_on_command_line(const Options& options, std::string_view key) {
  return find_option(key)->is_set(options);
}

void check_locks(const Options& options, const std::vector<ConfigFile>& files) {
  const std::string machine = machine_config_path();
  for (const ConfigFile& file : files) {
    if (file.allow_seed && file.path != machine) {
      fail(file.path, file.allow_seed_line, "only " + machine + " may allow a seed");
    }
    if (file.kiosk_exit_code_sha256 && file.path != machine) {
      fail(file.path, file.kiosk_exit_line, "only " + machine + " may hold a kiosk's exit code");
    }
    if (file.locked.empty()) continue;
    if (file.path != machine) {
      fail(file.path, file.lock_line, "only " + machine + " may lock keys");
    }
    for (std::string key : file.locked) {
      // A bank and its format go together.
      const std::vector<std::string> together =
          key == "bank" || key == "bank-format" ? std::vector<std::string>{"bank", "bank-format"}
                                                : std::vector<std::string>{key};
      for (const auto& locked : together) {
        bool set_elsewhere = set_on_command_line(options, locked);
        for (const ConfigFile& other : files) {
          if (&other != &file && other.settings.contains(locked)) set_elsewhere = true;
        }
        if (set_elsewhere) throw ConfigError(locked + " is locked by " + machine);
      }
    }
  }
}

// 64 hexadecimal digits, in lower case; nothing otherwise.
std::optional<std::string> sha256_text(const std::string& value) {
  if (value.size() != 64 ||
      value.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
    return std::nullopt;
  }
  std::string lower = value;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// The keys about the file's own standing rather than an option: "lock",
// "allow-seed" and "kiosk-exit-code-sha256", each once (only the machine's
// file may hold them).
void read_machine_key(ConfigFile& file, const std::string& key,
                      const ConfigFile::Setting& setting) {
  int& line = key == "lock"         ? file.lock_line
              : key == "allow-seed" ? file.allow_seed_line
                                    : file.kiosk_exit_line;
  if (line != 0) {
    fail(file.path, setting.line, "'" + key + "' is already set on line " + std::to_string(line));
  }
  line = setting.line;
  if (key == "lock") {
    file.locked = locked_keys(file.path, setting.line, setting.value);
  } else if (key == "kiosk-exit-code-sha256") {
    file.kiosk_exit_code_sha256 = sha256_text(setting.value);
    if (!file.kiosk_exit_code_sha256) {
      fail(file.path, setting.line,
           "'kiosk-exit-code-sha256' needs the code's SHA-256 as 64 hexadecimal digits");
    }
  } else if (setting.value == "yes" || setting.value == "no") {
    file.allow_seed = setting.value == "yes";
  } else {
    fail(file.path, setting.line, "'allow-seed' needs yes or no, not '" + setting.value + "'");
  }
}

}  // namespace

namespace {

// The exam file's own keys, read once the whole file is (an intro's lines
// may follow it); intro and intro-file are one or the other.
void read_exam_keys(ConfigFile& file, const std::map<std::string, ConfigFile::Setting>& keys) {
  if (keys.contains("intro") && keys.contains("intro-file")) {
    fail(file.path, keys.at("intro-file").line, "'intro' and 'intro-file' are one or the other");
  }
  const std::string folder = std::filesystem::path(file.path).parent_path().string();
  for (const auto& [key, setting] : keys) {
    if (const auto fault = set_exam_key(file.described, key, setting.value, folder)) {
      fail(file.path, setting.line,
           "'" + key + "'" + (fault->starts_with(':') ? "" : " ") + *fault);
    }
  }
}

// What the exam's id is made of: every rule and text the file sets, but not
// where things are (the bank is there by its identity; a certificate's
// folder is each desk's own).
void note_exam_rules(ConfigFile& file, const std::map<std::string, ConfigFile::Setting>& keys) {
  auto& rules = file.described.rules;
  for (const auto& [key, setting] : file.settings) {
    if (key == "record" || key == "bank" || key == "bank-format") continue;
    rules[key] = key == "certificate" ? "yes" : setting.value;
  }
  for (const auto& [key, setting] : keys) {
    if (key != "intro" && key != "intro-file" && key != "access-code") rules[key] = setting.value;
  }
  if (file.described.intro) rules["intro"] = *file.described.intro;
}

void check_bank_and_format(const ConfigFile& file) {
  const auto bank = file.settings.find("bank");
  const auto format = file.settings.find("bank-format");
  if (format != file.settings.end() && bank == file.settings.end()) {
    fail(file.path, format->second.line, "'bank-format' needs 'bank' in the same file");
  }
  if (bank != file.settings.end() && format == file.settings.end() &&
      !bank_format_of_path(bank->second.value)) {
    fail(file.path, bank->second.line,
         "cannot tell the format of '" + bank->second.value +
             "' from its name; add 'bank-format = gift', 'aiken', 'json' or 'moodlexml'");
  }
}

}  // namespace

namespace {

// One file as it is read: what it sets, an exam file's own keys (read once
// the whole file is), and the intro whose further lines may follow.
struct Reading {
  ConfigFile file;
  FileKind kind;
  std::string folder;  // an exam file's, for the files it names
  std::map<std::string, ConfigFile::Setting> exam_keys;
  ConfigFile::Setting* intro = nullptr;
};

[[noreturn]] void already_set(const std::string& path, int line, const std::string& key,
                              int earlier) {
  fail(path, line, "'" + key + "' is already set on line " + std::to_string(earlier));
}

// One "key = value" line.
void read_setting(Reading& r, std::string_view line, int number) {
  const std::string& path = r.file.path;
  const bool exam = r.kind == FileKind::kExam;
  const auto equals = line.find('=');
  if (equals == std::string_view::npos) fail(path, number, "expected 'key = value'");
  const std::string key(trim_blanks(line.substr(0, equals)));
  ConfigFile::Setting setting{std::string(trim_blanks(line.substr(equals + 1))), number};
  if (key == "lock" || key == "allow-seed" || key == "kiosk-exit-code-sha256") {
    return read_machine_key(r.file, key, setting);
  }
  if (key == "candidate") {
    fail(path, number,
         "'candidate' cannot be set in a file; give --candidate, or let the first screen ask");
  }
  if (exam && (key == "exam" || key == "exam-name")) {
    fail(path, number, "an exam file cannot name another exam");
  }
  if (exam && is_exam_key(key)) {
    if (const auto earlier = r.exam_keys.find(key); earlier != r.exam_keys.end()) {
      already_set(path, number, key, earlier->second.line);
    }
    auto& kept = r.exam_keys.emplace(key, std::move(setting)).first->second;
    if (key == "intro") r.intro = &kept;
    return;
  }
  if (!is_key(key)) {
    fail(path, number,
         "unknown key '" + key + "'; the keys are " + key_list() +
             (exam ? ", " + exam_key_list() : std::string()));
  }
  if (setting.value.empty()) fail(path, number, "'" + key + "' needs a value");
  if (const auto earlier = r.file.settings.find(key); earlier != r.file.settings.end()) {
    already_set(path, number, key, earlier->second.line);
  }
  check_value(path, key, setting, r.folder);
  r.file.settings.emplace(key, std::move(setting));
}

}  // namespace

ConfigFile parse_config(std::string_view text, const std::string& path, FileKind kind) {
  Reading r{{path, {}, {}, 0, std::nullopt, 0, kind == FileKind::kExam, {}, std::nullopt, 0},
            kind,
            kind == FileKind::kExam ? std::filesystem::path(path).parent_path().string() : "",
            {},
            nullptr};
  for (int number = 1; !text.empty(); ++number) {
    const auto end = text.find('\n');
    const std::string_view raw = text.substr(0, end);
    const std::string_view line = trim_blanks(raw);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (r.intro != nullptr && !line.empty() && (raw.starts_with(' ') || raw.starts_with('\t'))) {
      r.intro->value += '\n';
      if (line != ".") r.intro->value += line;
      continue;
    }
    r.intro = nullptr;
    if (!line.empty() && !line.starts_with('#')) read_setting(r, line, number);
  }
  check_bank_and_format(r.file);
  read_exam_keys(r.file, r.exam_keys);
  if (kind == FileKind::kExam) note_exam_rules(r.file, r.exam_keys);
  return std::move(r.file);
}

ConfigFile parse_file_bytes(std::string_view bytes, const std::string& path, FileKind kind) {
  try {
    const BankSource text(bytes);  // UTF-8 without a byte-order mark, LF line ends
    return parse_config(text.text(), path, kind);
  } catch (const BankError& e) {
    fail(path, e.at().line, e.what());
  }
}

std::optional<ConfigFile> read_config_file(const std::string& path) {
  std::string text;
  try {
    text = read_regular_file(path, kMaxConfigBytes);
  } catch (const FileFault& e) {
    if (e.kind() == FileFault::Kind::missing) return std::nullopt;
    fail(path, 0, e.kind() == FileFault::Kind::folder ? "not a regular file" : e.what());
  }
  return parse_config(text, path);
}

ConfigFile read_exam_file(const std::string& path) {
  std::string bytes;
  try {
    bytes = read_regular_file(path, kMaxConfigBytes);
  } catch (const FileFault& e) {
    fail(path, 0, e.kind() == FileFault::Kind::folder ? "not a regular file" : e.what());
  }
  return parse_file_bytes(bytes, path, FileKind::kExam);
}

std::string machine_config_path() {
  // Only the program in its own build tree (the tests') takes the machine's
  // file from elsewhere: an installed one never lets the environment of the
  // account it runs in replace the file whose locks bind that account.
  std::error_code error;
  const auto folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
  if (!error && folder == std::filesystem::path(QUIZ_BUILD_DIR)) {
    if (const char* path = std::getenv("QUIZ_MACHINE_CONFIG"); path != nullptr && path[0] != '\0') {
      return path;
    }
  }
  return "/etc/quiz/quiz.conf";
}

std::optional<std::string> user_config_path() {
  // A relative XDG_CONFIG_HOME is invalid and is ignored, as the XDG base
  // directory rules say.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
    return std::string(config) + "/quiz/quiz.conf";
  }
  const auto home = home_folder();
  if (!home) return std::nullopt;
  return *home + "/.config/quiz/quiz.conf";
}

namespace {

// A seed replays an order: with a record it would let a candidate preview
// draws and sit the one they like, so it is the machine's to allow.
void check_seed(const Options& options, const std::vector<ConfigFile>& files) {
  if (!options.seed || !options.record || (!options.shuffle && !options.draw)) return;
  const std::string machine = machine_config_path();
  for (const ConfigFile& file : files) {
    if (file.path == machine && file.allow_seed.value_or(false)) return;
  }
  throw ConfigError("option '--seed' with '--record' needs 'allow-seed = yes' in " + machine);
}

// A kiosk the invigilator could not end would hold its desk until the power
// went: it needs the code, and takes it from the machine's file alone.
void take_kiosk_exit_code(Options& options, const std::vector<ConfigFile>& files) {
  const std::string machine = machine_config_path();
  for (const ConfigFile& file : files) {
    if (file.path == machine) options.kiosk_exit_code_sha256 = file.kiosk_exit_code_sha256;
  }
  if (options.kiosk.value_or(false) && !options.kiosk_exit_code_sha256) {
    throw ConfigError("kiosk mode needs 'kiosk-exit-code-sha256' in " + machine);
  }
}

}  // namespace

std::vector<ConfigFile> configuration_files(const Options& options) {
  std::vector<ConfigFile> files;
  if (const auto user = user_config_path()) {
    if (auto file = read_config_file(*user)) files.push_back(std::move(*file));
  }
  if (auto file = read_config_file(machine_config_path())) files.push_back(std::move(*file));
  check_locks(options, files);  // an exam the machine locks is never read from elsewhere
  std::optional<std::string> exam = options.exam;
  for (const ConfigFile& file : files) {
    if (const auto named = file.settings.find("exam"); !exam && named != file.settings.end()) {
      exam = named->second.value;
    }
  }
  if (exam) files.insert(files.begin(), read_exam_file(*exam));
  return files;
}

void apply_config(Options& options, const std::vector<ConfigFile>& files) {
  check_locks(options, files);
  for (const ConfigFile& file : files) {
    if (file.exam_file) options.described = file.described;
    for (const auto& [key, setting] : file.settings) {
      if (key == "bank-format") continue;  // goes with its own file's bank, below
      const OptionRow& row = *find_option(key);
      if (row.is_set(options)) continue;
      row.set(options, setting.value);
      options.set_in[key] = file.path + ":" + std::to_string(setting.line);
      if (key == "bank") {
        const auto format = file.settings.find("bank-format");
        options.bank_format_from_name = format == file.settings.end();
        options.bank_format = format != file.settings.end()
                                  ? bank_format_named(format->second.value)
                                  : bank_format_of_path(*options.bank);
      }
    }
  }
  check_seed(options, files);
  take_kiosk_exit_code(options, files);
}
