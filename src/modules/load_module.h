#pragma once

#include <stdexcept>
#include <string>

// Optional parts of the program (keeping records, drawing certificates) live
// in modules loaded only when asked for, with the libraries they need, so a
// plain run loads none of them. A module is found beside the program (a
// build tree) or under lib/quiz beside its bin folder once installed; never
// from a path the environment names.
namespace modules {

// A module that cannot be loaded, or a target or folder it refuses: one line,
// exit status 1.
class Refused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The module's handle, loaded once; throws Refused.
void* load(const char* file_name);
// A function of the module; throws Refused if it has none of that name.
void* symbol(void* module, const char* name);

// A text the module made (nullptr reads as empty), copied, and given back to
// the module's own free.
std::string take(char* text, void (*free)(char*));

}  // namespace modules
