#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "exam/exam_description.h"
#include "exam/options.h"

// One configuration file: "key = value" lines whose keys are long options
// (record, certificate, time-limit, bank, bank-format), '#' comment lines and
// blank lines. Values are checked as the command line checks them.
struct ConfigFile {
  struct Setting {
    std::string value;
    int line;
  };
  std::string path;
  std::map<std::string, Setting, std::less<>> settings;
  // Keys this file locks ("lock = time-limit, bank"): only the machine's file
  // may, and neither the user's file nor the command line may then set them.
  std::vector<std::string> locked;
  int lock_line = 0;
  // "allow-seed = yes": the machine's file alone may let --seed replay an
  // order with --record, which would let a candidate pick their own draw.
  std::optional<bool> allow_seed;
  int allow_seed_line = 0;
  // An exam file: its own keys besides the rules (title, intro, ...).
  bool exam_file = false;
  ExamDescription described;
  // "kiosk-exit-code-sha256 = HEX": the invigilator's exit code of a kiosk,
  // as its SHA-256 in lower-case hex; only the machine's file may hold it.
  std::optional<std::string> kiosk_exit_code_sha256;
  int kiosk_exit_line = 0;
};

// A file that cannot be used; what() is "PATH:LINE: what is wrong", or
// "PATH: what is wrong" when the whole file is at fault.
class ConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A configuration file, or an exam file: the same "key = value" lines, where
// an exam file may also hold its own keys (exam_keys.h), an intro's further
// lines indented (a line of " ." for a blank one), and files named relative
// to its own folder.
enum class FileKind { kConfig, kExam };
ConfigFile parse_config(std::string_view text, const std::string& path,
                        FileKind kind = FileKind::kConfig);
// The same from a file's bytes, checked to be UTF-8 first (an exam file's are).
ConfigFile parse_file_bytes(std::string_view bytes, const std::string& path, FileKind kind);

// The file at path, or nothing if there is none; throws ConfigError for one
// that cannot be read or is wrong.
std::optional<ConfigFile> read_config_file(const std::string& path);
// The exam file at path, which must be there; throws ConfigError.
ConfigFile read_exam_file(const std::string& path);

// The machine's file (/etc/quiz/quiz.conf; the program in its build tree,
// and no other, takes it from QUIZ_MACHINE_CONFIG, for the tests) and the user's
// ($XDG_CONFIG_HOME/quiz/quiz.conf, by default ~/.config/quiz/quiz.conf).
std::string machine_config_path();
std::optional<std::string> user_config_path();

// The files after the command line, highest precedence first: the exam file
// (named by the command line or by a configuration file), the user's, then
// the machine's. Throws ConfigError for a file that cannot be used, and for
// an exam named where the machine's file locks it.
std::vector<ConfigFile> configuration_files(const Options& options);

// Fills in what the command line left unset, from files given highest
// precedence first: the exam file, the user's, then the machine's. A bank and its format
// come from the same place. Throws ConfigError when the command line or the
// user's file sets a key the machine's file locks, or a file other than the
// machine's locks keys, allows a seed or holds a kiosk's exit code; when
// --seed would choose the order of a recorded attempt that the machine's
// file does not allow; and for a kiosk without an exit code.
void apply_config(Options& options, const std::vector<ConfigFile>& files);
