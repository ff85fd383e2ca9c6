#include "quiz/option_database.h"

#include <X11/Xlib.h>
#include <tk.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// The widget classes the screens are built of, as commands and as classes.
constexpr struct {
  const char* command;
  const char* class_name;
} kWidgets[] = {
    {"label", "Label"},         {"button", "Button"},     {"radiobutton", "Radiobutton"},
    {"entry", "Entry"},         {"frame", "Frame"},       {"canvas", "Canvas"},
    {"scrollbar", "Scrollbar"}, {"toplevel", "Toplevel"},
};

// Options fixed when the main window was made; they cannot change now.
constexpr std::string_view kFixedAtCreation[] = {"-class",  "-colormap", "-container",
                                                 "-screen", "-use",      "-visual"};

bool has_x_resources(tk::Interp& tk) {
  const Tk_Window main = Tk_MainWindow(tk.raw());
  if (main != nullptr && XResourceManagerString(Tk_Display(main)) != nullptr) return true;
  // Without the server's resources, Tk reads the user's file instead.
  const char* home = std::getenv("HOME");
  std::error_code error;
  return home != nullptr && std::filesystem::exists(std::string(home) + "/.Xdefaults", error);
}

// Each full entry of `configure`: {name dbName dbClass default current}.
template <class Each>
void for_each_option(tk::Interp& tk, const std::string& widget, Each each) {
  const tk::Obj all = tk.call(widget, "configure");
  int count = 0;
  Tcl_Obj** entries = nullptr;
  if (Tcl_ListObjGetElements(tk.raw(), all.get(), &count, &entries) != TCL_OK) return;
  for (int i = 0; i < count; ++i) {
    int words = 0;
    Tcl_Obj** word = nullptr;
    if (Tcl_ListObjGetElements(tk.raw(), entries[i], &words, &word) != TCL_OK || words != 5) {
      continue;  // an alias, such as -bg for -background
    }
    each(word);
  }
}

}  // namespace

void shut_out_x_resources(tk::Interp& tk) {
  if (!has_x_resources(tk)) return;
  for (const auto& widget : kWidgets) {
    const std::string probe = tk.new_child_path(".");
    try {
      tk.call(std::string_view(widget.command), probe);
    } catch (const tk::Error& e) {
      throw tk::Error(std::string("an X resource gives a ") + widget.class_name +
                      " an option value the toolkit refuses (" + e.what() +
                      "); remove it with xrdb or from ~/.Xdefaults");
    }
    for_each_option(tk, probe, [&](Tcl_Obj** word) {
      const std::string db_name = Tcl_GetString(word[1]);
      if (db_name.empty()) return;
      tk.call("option", "add", std::string("*") + widget.class_name + "." + db_name,
              tk::Obj(word[3]), 100);
    });
    tk.call("destroy", probe);
  }
  // The main window took its options from the resources when Tk made it.
  for_each_option(tk, ".", [&](Tcl_Obj** word) {
    const std::string_view name = Tcl_GetString(word[0]);
    for (const auto fixed : kFixedAtCreation) {
      if (name == fixed) return;
    }
    if (std::string_view(Tcl_GetString(word[3])) != Tcl_GetString(word[4])) {
      tk.call(".", "configure", tk::Obj(word[0]), tk::Obj(word[3]));
    }
  });
}
