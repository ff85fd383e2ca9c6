// The folders under src/ are layers: a file includes only its own folder's
// headers and those of folders below it. The order is the README's map.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// From the bottom up.
const std::vector<std::string> kLayers = {
    "tk",      "text", "files",   "modules", "markup",         "questions",
    "attempt", "exam", "records", "report",  "records_module", "certificate",
    "speech",  "quiz", "desk",    "room",    "kiosk",          "commands",
};

int layer_of(const std::string& folder) {
  const auto found = std::find(kLayers.begin(), kLayers.end(), folder);
  return found == kLayers.end() ? -1 : static_cast<int>(found - kLayers.begin());
}

struct Include {
  std::string file;
  std::string header;
};

// The header a line includes by "folder/name.h", if it is such a line.
std::vector<Include> includes_of(const fs::path& file) {
  std::vector<Include> found;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const auto start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, 8, "#include") != 0) continue;
    const auto open = line.find('"', start);
    const auto close = open == std::string::npos ? open : line.find('"', open + 1);
    if (close == std::string::npos) continue;
    found.push_back({file.string(), line.substr(open + 1, close - open - 1)});
  }
  return found;
}

const fs::path kSource = QUIZ_SOURCE_DIR "/src";

}  // namespace

TEST(Layers, EveryFolderHasItsPlace) {
  for (const auto& entry : fs::directory_iterator(kSource)) {
    if (!entry.is_directory()) continue;
    const auto folder = entry.path().filename().string();
    EXPECT_GE(layer_of(folder), 0) << "src/" << folder << " is in no layer";
  }
}

TEST(Layers, NoFolderIncludesOneAboveIt) {
  int files = 0;
  int folder_includes = 0;
  for (const auto& entry : fs::recursive_directory_iterator(kSource)) {
    const auto extension = entry.path().extension();
    if (extension != ".h" && extension != ".cpp") continue;
    const auto relative = fs::relative(entry.path(), kSource);
    if (std::distance(relative.begin(), relative.end()) < 2) continue;  // main.cpp
    ++files;
    const int own = layer_of(relative.begin()->string());
    for (const auto& include : includes_of(entry.path())) {
      const auto slash = include.header.find('/');
      if (slash == std::string::npos) continue;
      const int theirs = layer_of(include.header.substr(0, slash));
      if (theirs < 0) continue;  // generated headers
      ++folder_includes;
      EXPECT_LE(theirs, own) << relative.string() << " includes " << include.header
                             << ", a folder above its own";
    }
  }
  EXPECT_GT(files, 100);  // the tree was found and read
  EXPECT_GT(folder_includes, files);
}
