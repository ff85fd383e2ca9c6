#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "tk/interp.h"

// A fresh interpreter with Tk, hence a fresh main window, for every test, and
// short ways of reading the widget tree back.
class TkTest : public ::testing::Test {
 protected:
  TkTest() { tk.call("wm", "geometry", ".", "750x400"); }
  ~TkTest() override {
    if (null_fd >= 0) close(null_fd);
  }

  template <class... Words>
  std::string eval(const Words&... words) {
    return std::string(tk.call(words...).str());
  }

  std::vector<std::string> children(const std::string& path = ".") { return tk.children(path); }

  std::string widget_class(const std::string& path) { return eval("winfo", "class", path); }
  std::string cget(const std::string& path, const char* option) {
    return eval(path, "cget", tk.literal(option));
  }
  std::string text(const std::string& path) { return cget(path, "-text"); }

  // `pack info` as option -> value.
  std::map<std::string, std::string> pack_info(const std::string& path) {
    const tk::Obj info = tk.call("pack", "info", path);
    int count = 0;
    Tcl_Obj** words = nullptr;
    Tcl_ListObjGetElements(nullptr, info.get(), &count, &words);
    std::map<std::string, std::string> options;
    for (int i = 0; i + 1 < count; i += 2)
      options[Tcl_GetString(words[i])] = Tcl_GetString(words[i + 1]);
    return options;
  }

  int winfo(const char* what, const std::string& path) {
    return std::stoi(eval("winfo", tk.literal(what), path));
  }

  void update() { tk.call("update"); }
  void update_idletasks() { tk.call("update", "idletasks"); }

  // A descriptor that swallows the result screen's listing.
  int devnull() {
    if (null_fd < 0) null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    return null_fd;
  }

  tk::Interp tk{"quiz"};
  int null_fd = -1;
};
