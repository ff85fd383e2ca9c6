#pragma once
// The quiz's window driven by the keyboard alone, as in the standard
// screens: Tab through the widgets, space to press. Include after x11.h.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "e2e/x11.h"

class KeyboardWindow {
 protected:
  // Until the window has shown the same pixels for a moment.
  std::string settle() {
    std::string shown = x.pixels(window);
    for (int same = 0; same < 3;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      std::string now = x.pixels(window);
      same = now == shown ? same + 1 : 0;
      shown = std::move(now);
    }
    return shown;
  }

  // Keys typed into the window; returns once what it shows has changed.
  void act(const std::vector<std::string>& keys) {
    const std::string before = settle();
    std::vector<std::string> args = {"key", "--window", std::to_string(window), "--delay", "20"};
    args.insert(args.end(), keys.begin(), keys.end());
    ASSERT_EQ(xdotool({"windowfocus", "--sync", std::to_string(window)}), 0);
    ASSERT_EQ(xdotool(args), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (x.pixels(window) == before) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the window did not change";
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    settle();
  }

  static std::vector<std::string> tabs(int count, const std::string& then = "space") {
    std::vector<std::string> keys(static_cast<std::size_t>(count), "Tab");
    keys.push_back(then);
    return keys;
  }
  // On a question of three options: the option, then Confirm (past
  // Previous and Next).
  void confirm(int option) {
    std::vector<std::string> keys = tabs(option + 1);
    const auto to_confirm = tabs(2 - option + 3);
    keys.insert(keys.end(), to_confirm.begin(), to_confirm.end());
    act(keys);
  }
  void previous() { act(tabs(4)); }
  void next() { act(tabs(5)); }
  void start() { act(tabs(1)); }
  void resume() { act({"space"}); }  // Resume has the focus

  XSession x;
  Window window = 0;
};
