#include "quiz/display_scale.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <tk.h>

#include <charconv>
#include <cmath>
#include <cstring>

DisplayScale DisplayScale::of(tk::Interp& tk) {
  double points_per_pixel = 0;
  Tcl_GetDoubleFromObj(nullptr, tk.call("tk", "scaling").get(), &points_per_pixel);
  const long dpi = std::lround(points_per_pixel * 72.0);
  return DisplayScale(dpi > 0 ? static_cast<int>(dpi) : kStandardDpi);
}

int DisplayScale::px(int standard) const {
  if (dpi_ == kStandardDpi) return standard;
  return static_cast<int>(std::lround(standard * static_cast<double>(dpi_) / kStandardDpi));
}

std::optional<double> parse_xft_dpi(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  double dpi = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), dpi);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // Half to five times the standard density covers every real display; a
  // value outside it would open a window larger than any screen, or unreadable.
  if (!std::isfinite(dpi) || dpi < 48 || dpi > 480) return std::nullopt;
  return dpi;
}

namespace {

// The text of Xft.dpi in the resource database the desktop loaded into the
// server (the RESOURCE_MANAGER property, as `xrdb` sets it), if any.
std::optional<std::string> xft_dpi_resource(XrmDatabase database) {
  char* type = nullptr;
  XrmValue value{};
  if (!XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) || value.addr == nullptr) {
    return std::nullopt;
  }
  return std::string(value.addr, strnlen(value.addr, value.size));
}

}  // namespace

void follow_desktop_scale(tk::Interp& tk) {
  const Tk_Window main = Tk_MainWindow(tk.raw());
  if (main == nullptr) return;
  Display* display = Tk_Display(main);
  const char* resources = XResourceManagerString(display);
  if (resources == nullptr) return;
  XrmInitialize();
  XrmDatabase database = XrmGetStringDatabase(resources);
  if (database == nullptr) return;
  const auto text = xft_dpi_resource(database);
  if (!text) {
    XrmDestroyDatabase(database);
    return;
  }
  if (const auto dpi = parse_xft_dpi(*text)) {
    tk.call("tk", "scaling", tk::Obj(Tcl_NewDoubleObj(*dpi / 72.0)));
    XrmDestroyDatabase(database);
    return;
  }
  // An absurd Xft.dpi would still size every font through Xft, which reads
  // it from this connection's copy of the resources: give that copy the
  // server's own density instead. The display keeps the database.
  const std::string server_dpi = std::to_string(DisplayScale::of(tk).dpi());
  XrmPutStringResource(&database, "Xft.dpi", server_dpi.c_str());
  XrmSetDatabase(display, database);
}

StartSize start_size(const DisplayScale& scale) {
  return {scale.px(750), scale.px(400)};
}

void zoom_display(tk::Interp& tk, int percent) {
  const Tk_Window main = Tk_MainWindow(tk.raw());
  if (main == nullptr || percent == 100) return;
  const double dpi = DisplayScale::of(tk).dpi() * percent / 100.0;
  tk.call("tk", "scaling", tk::Obj(Tcl_NewDoubleObj(dpi / 72.0)));
  // Fonts are sized by Xft, at the Xft.dpi of this connection's resources.
  Display* display = Tk_Display(main);
  XrmInitialize();
  XrmDatabase database = XrmGetDatabase(display);
  if (database == nullptr) {
    const char* resources = XResourceManagerString(display);
    database = XrmGetStringDatabase(resources != nullptr ? resources : "");
  }
  const std::string text = std::to_string(std::lround(dpi));
  XrmPutStringResource(&database, "Xft.dpi", text.c_str());
  XrmSetDatabase(display, database);
}
