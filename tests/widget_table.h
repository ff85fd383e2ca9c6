#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "quiz/display_scale.h"
#include "quiz_fixture.h"

// One row of a screen's table: the widget's class, the widget options and
// the pack options it gives. Every option a row does not give must be at the
// toolkit's default, read from a freshly created widget of the same class
// and from a freshly packed one, never from a list kept here.
struct WidgetRow {
  std::string widget_class;
  std::vector<std::pair<std::string, std::string>> options;
  std::vector<std::pair<std::string, std::string>> pack;
  std::string manager = "pack";  // what places it; only packed widgets have pack options
};

// A value that only has to name an existing Tcl command (a button's action).
inline const std::string kAnyCommand = "<a command>";

class WidgetTableTest : public QuizTest {
 protected:
  // The display as the given dots per inch: the rows' pixel distances (wrap
  // lengths and pads) are then expected at that scale.
  void use_dpi(int dpi) {
    tk.call("tk", "scaling", tk::Obj(Tcl_NewDoubleObj(dpi / 72.0)));
    scale_ = DisplayScale(dpi);
    screen_width_ = std::stoi(eval("winfo", "screenwidth", "."));
  }

  // Checks path against row: class, every widget option, every pack option.
  void expect_row(const std::string& path, const WidgetRow& row) {
    SCOPED_TRACE(path + " (" + row.widget_class + ")");
    ASSERT_EQ(widget_class(path), row.widget_class);
    const auto& defaults = widget_defaults(row.widget_class, eval("winfo", "parent", path));
    std::map<std::string, std::string> given;
    for (const auto& [option, value] : row.options)
      given[canonical(option)] = scaled(option, value);
    for (const auto& [option, default_value] : defaults) {
      const std::string actual = cget(path, option.c_str());
      if (const auto it = given.find(option); it != given.end()) {
        if (it->second == kAnyCommand) {
          EXPECT_NE(actual, "") << option;
          EXPECT_NE(eval("info", "commands", actual), "") << option << " names no command";
        } else {
          EXPECT_EQ(actual, it->second) << option;
        }
      } else {
        EXPECT_EQ(actual, default_value) << option << " is not at the toolkit's default";
      }
    }
    for (const auto& [option, value] : given) {
      EXPECT_TRUE(defaults.contains(option)) << option << " is no option of " << row.widget_class;
    }

    ASSERT_EQ(eval("winfo", "manager", path), row.manager);
    if (row.manager != "pack") return;
    std::map<std::string, std::string> pack_given;
    for (const auto& [option, value] : row.pack) pack_given[option] = scaled(option, value);
    auto actual_pack = pack_info(path);
    for (const auto& [option, default_value] : pack_defaults()) {
      const auto it = pack_given.find(option);
      if (option == "-in") {
        EXPECT_EQ(actual_pack[option], eval("winfo", "parent", path)) << "pack -in";
      } else if (it != pack_given.end()) {
        EXPECT_EQ(actual_pack[option], it->second) << "pack " << option;
      } else {
        EXPECT_EQ(actual_pack[option], default_value)
            << "pack " << option << " is not at the packer's default";
      }
    }
    for (const auto& [option, value] : row.pack) {
      EXPECT_TRUE(pack_defaults().contains(option)) << option << " is no pack option";
    }
  }

  // Checks the children of parent, in order, against the rows.
  void expect_rows(const std::string& parent, const std::vector<WidgetRow>& rows) {
    const auto widgets = children(parent);
    ASSERT_EQ(widgets.size(), rows.size()) << "children of " << parent;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE("row " + std::to_string(i + 1));
      expect_row(widgets[i], rows[i]);
    }
  }

 private:
  // A pixel distance of a row ("650", or "5 20" for a pair of pads) at the scale in use.
  std::string scaled(const std::string& option, const std::string& value) const {
    if (option != "-wraplength" && option != "-padx" && option != "-pady") return value;
    std::istringstream numbers(value);
    std::string result;
    for (int number = 0; numbers >> number;) {
      if (!result.empty()) result += ' ';
      result += std::to_string(option == "-wraplength" ? wrap_length(number) : scale_.px(number));
    }
    return result;
  }

  // Scaled up, a text wraps no wider than the screen less 80 pixels of the
  // standard layout's pads (scaled), so a window the screen holds shows it whole.
  int wrap_length(int standard) const {
    const int scaled = scale_.px(standard);
    if (scaled <= standard) return scaled;
    return std::min(scaled, screen_width_ - scale_.px(80));
  }

  // Option -> value of a widget of this class just created under parent.
  const std::map<std::string, std::string>& widget_defaults(const std::string& widget_class,
                                                            const std::string& parent) {
    auto& cached = defaults_[{widget_class, parent}];
    if (!cached.empty()) return cached;
    std::string command = widget_class;
    command[0] = static_cast<char>(std::tolower(command[0]));
    const std::string probe = tk.new_child_path(parent);
    tk.call(command, probe);
    const tk::Obj all = tk.call(probe, "configure");
    int count = 0;
    Tcl_Obj** entries = nullptr;
    Tcl_ListObjGetElements(nullptr, all.get(), &count, &entries);
    for (int i = 0; i < count; ++i) {
      int length = 0;
      Tcl_Obj** fields = nullptr;
      Tcl_ListObjGetElements(nullptr, entries[i], &length, &fields);
      if (length == 5) cached[Tcl_GetString(fields[0])] = Tcl_GetString(fields[4]);
      if (length == 2) aliases_[Tcl_GetString(fields[0])] = Tcl_GetString(fields[1]);  // -fg
    }
    tk.call("destroy", probe);
    return cached;
  }

  // pack info of a widget packed with no options, in a frame of its own.
  const std::map<std::string, std::string>& pack_defaults() {
    if (!pack_defaults_.empty()) return pack_defaults_;
    const std::string holder = tk.new_child_path(".");
    tk.call("frame", holder);
    const std::string probe = tk.new_child_path(holder);
    tk.call("frame", probe);
    tk.call("pack", probe);
    pack_defaults_ = pack_info(probe);
    tk.call("destroy", holder);
    return pack_defaults_;
  }

  std::string canonical(const std::string& option) const {
    const auto it = aliases_.find(option);
    return it == aliases_.end() ? option : it->second;
  }

  std::map<std::pair<std::string, std::string>, std::map<std::string, std::string>> defaults_;
  std::map<std::string, std::string> aliases_;
  DisplayScale scale_;
  int screen_width_ = 0;
  std::map<std::string, std::string> pack_defaults_;
};
