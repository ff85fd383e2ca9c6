/*
 * Opens a shared library from one of two folders worked out from the running executable's own
 * path, finds its functions by name and copies out the text they return. The handle from load is
 * what symbol searches.
 */
#include "modules/load_module.h"

#include <dlfcn.h>

#include <filesystem>

namespace modules {

void* load(const char* file_name) {
  std::error_code error;
  const auto folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
  std::string reason = "not installed";
  for (const auto& candidate : {folder / file_name, folder / ".." / QUIZ_MODULE_DIR / file_name}) {
    if (!std::filesystem::exists(candidate, error)) continue;
    if (void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
    // Kept only for a candidate that exists, so the final message says "not installed" when
    // neither does.
    reason = dlerror();
  }
  throw Refused(std::string("cannot load the module ") + file_name + ": " + reason);
}

void* symbol(void* module, const char* name) {
  void* found = dlsym(module, name);
  if (found == nullptr) throw Refused(std::string("a module lacks ") + name);
  return found;
}

std::string take(char* text, void (*free)(char*)) {
  std::string copy = text != nullptr ? text : "";
  free(text);
  return copy;
}

}  // namespace modules
