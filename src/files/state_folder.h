#pragma once

#include <filesystem>

// The user's folder for what the program keeps between runs (the spool, the
// journals): $XDG_STATE_HOME/quiz, by default ~/.local/state/quiz.
std::filesystem::path state_folder();
