#include "quiz/scrolling_area.h"

#include <cstdlib>
#include <optional>

namespace {

// Mouse-wheel events as X11 (buttons 4 and 5) and other platforms deliver them.
constexpr const char* kWheelEvents[] = {"<Button-4>", "<Button-5>", "<MouseWheel>"};

}  // namespace

ScrollingAreas::ScrollingAreas(tk::Interp& tk, std::string master)
    : tk_(tk), master_(std::move(master)) {
  scroll_region_command_ = tk::Command(tk_, [this](tk::Args a) { update_scroll_region(a); });
  scroll_command_ = tk::Command(tk_, [this](tk::Args a) { scroll(a); });
  show_focused_command_ = tk::Command(tk_, [this](tk::Args a) { show_focused(a); });
}

ScrollingAreas::Area ScrollingAreas::make(const std::string& container) {
  Area area;
  area.canvas = tk_.create("canvas", container);
  area.scrollbar = tk_.create("scrollbar", container, "-orient", "vertical", "-command",
                              tk::list(area.canvas, "yview"));
  area.body = tk_.create("frame", area.canvas);
  tk_.call("bind", area.body, "<Configure>", tk::list(scroll_region_command_.name(), area.canvas));
  tk_.call(area.canvas, "create", "window", 0, 0, "-window", area.body, "-anchor", "nw");
  tk_.call(area.canvas, "configure", "-yscrollcommand", tk::list(area.scrollbar, "set"));
  return area;
}

// Keeps the canvas's scroll region equal to everything drawn on it.
void ScrollingAreas::update_scroll_region(tk::Args args) {
  const tk::Obj canvas(tk::word(args, 0));
  tk_.call(canvas, "configure", "-scrollregion", tk_.call(canvas, "bbox", "all"));
}

// Wheel events reach the main window's binding from every widget in it; only
// those over the answer sheet's canvas or anything inside it scroll it.
void ScrollingAreas::scroll(tk::Args args) {
  const tk::Obj canvas(tk::word(args, 0));
  const std::string_view widget = tk::Obj(tk::word(args, 1)).str();
  const std::string_view canvas_path = canvas.str();
  const bool over_sheet =
      widget == canvas_path ||
      (widget.starts_with(canvas_path) && widget.substr(canvas_path.size()).starts_with('.'));
  if (!over_sheet) return;

  // args[2] is "up", "down" or a <MouseWheel> delta (positive away from the user).
  const std::string_view how = tk::Obj(tk::word(args, 2)).str();
  int units = 0;
  if (how == "up") {
    units = -1;
  } else if (how == "down") {
    units = 1;
  } else {
    const int delta = std::atoi(std::string(how).c_str());
    units = delta > 0 ? -std::max(1, delta / 120) : std::max(1, -delta / 120);
    if (delta == 0) return;
  }
  tk_.call(canvas, "yview", "scroll", units, "units");
}

void ScrollingAreas::bind_wheel(const std::string& canvas) {
  const char* how[] = {"up", "down", "%D"};
  for (std::size_t i = 0; i < std::size(kWheelEvents); ++i) {
    tk_.call("bind", master_, tk_.literal(kWheelEvents[i]),
             tk::list(scroll_command_.name(), canvas, "%W", how[i]));
  }
  wheel_bound_ = true;
}

void ScrollingAreas::unbind_wheel() {
  if (!wheel_bound_) return;
  try {
    for (const char* event : kWheelEvents) tk_.call("bind", master_, tk_.literal(event), "");
  } catch (const tk::Error&) {
    // The main window is already gone, and its bindings with it.
  }
  wheel_bound_ = false;
}

void ScrollingAreas::keep_in_view(const std::string& canvas, const std::string& widget) {
  tk_.call("bind", widget, "<FocusIn>", tk::list(show_focused_command_.name(), canvas, widget));
}

// Scrolls the canvas just enough that the focused widget is in view.
void ScrollingAreas::show_focused(tk::Args args) {
  const tk::Obj canvas(tk::word(args, 0));
  const tk::Obj widget(tk::word(args, 1));
  const auto pixels = [&](const char* what, const tk::Obj& path) {
    return std::stod(std::string(tk_.call("winfo", tk_.literal(what), path).str()));
  };
  const auto list_double = [](const tk::Obj& list, int index, int size) -> std::optional<double> {
    Tcl_Obj** words = nullptr;
    int count = 0;
    double value = 0;
    if (Tcl_ListObjGetElements(nullptr, list.get(), &count, &words) != TCL_OK || count != size ||
        Tcl_GetDoubleFromObj(nullptr, words[index], &value) != TCL_OK) {
      return std::nullopt;
    }
    return value;
  };
  const auto height = list_double(tk_.call(canvas, "cget", "-scrollregion"), 3, 4);
  const auto first = list_double(tk_.call(canvas, "yview"), 0, 2);
  if (!height || *height <= 0 || !first) return;
  const double top = pixels("y", widget);
  const double bottom = top + pixels("height", widget);
  const double shown = pixels("height", canvas);
  const double visible_top = *first * *height;
  if (top < visible_top) {
    tk_.call(canvas, "yview", "moveto", tk::Obj(Tcl_NewDoubleObj(top / *height)));
  } else if (bottom > visible_top + shown) {
    tk_.call(canvas, "yview", "moveto", tk::Obj(Tcl_NewDoubleObj((bottom - shown) / *height)));
  }
}
