/*
 * Works out the path from the environment at each call and creates nothing.
 */
#include "files/state_folder.h"

#include <cstdlib>

namespace fs = std::filesystem;

fs::path state_folder() {
  fs::path state;
  const char* xdg = std::getenv("XDG_STATE_HOME");
  // An empty or relative value counts as unset.
  if (xdg != nullptr && fs::path(xdg).is_absolute()) {
    state = xdg;
  } else {
    const char* home = std::getenv("HOME");
    state = fs::path(home != nullptr ? home : "/") / ".local" / "state";
  }
  return state / "quiz";
}
