#include "certificate/certificate.h"

#include <cairo-pdf.h>
#include <fcntl.h>
#include <glib.h>
#include <pango/pangocairo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {

constexpr double kWidth = 841.89;  // A4 landscape, in points
constexpr double kHeight = 595.28;
constexpr double kMargin = 50;

std::string errno_text() {
  return std::strerror(errno);
}

// A file descriptor closed (and, while named, the file removed) on the way out.
struct TempFile {
  int fd = -1;
  std::string path;
  ~TempFile() {
    if (fd >= 0) ::close(fd);
    if (!path.empty()) ::unlink(path.c_str());
  }
};

// Where cairo's PDF goes, and the first write that failed: cairo does not
// always carry a stream's failure into the surface's status.
struct Output {
  int fd;
  int failed_errno = 0;
};

cairo_status_t write_all(void* closure, const unsigned char* data, unsigned int length) {
  auto& out = *static_cast<Output*>(closure);
  if (out.failed_errno != 0) return CAIRO_STATUS_WRITE_ERROR;
  while (length > 0) {
    const ssize_t n = ::write(out.fd, data, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      out.failed_errno = errno;
      return CAIRO_STATUS_WRITE_ERROR;
    }
    data += n;
    length -= static_cast<unsigned int>(n);
  }
  return CAIRO_STATUS_SUCCESS;
}

// One block of text centred across the page at y; returns its height. A text
// wider than the page wraps, and shrinks until it fits within max_height.
double draw_text(cairo_t* cr, const std::string& text, const char* family, double size, bool bold,
                 double y, double max_height) {
  std::unique_ptr<PangoLayout, decltype(&g_object_unref)> layout(pango_cairo_create_layout(cr),
                                                                 g_object_unref);
  pango_layout_set_text(layout.get(), text.c_str(), static_cast<int>(text.size()));
  pango_layout_set_width(layout.get(), static_cast<int>((kWidth - 2 * kMargin) * PANGO_SCALE));
  pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
  pango_layout_set_alignment(layout.get(), PANGO_ALIGN_CENTER);
  PangoRectangle extent{};
  for (;; size *= 0.9) {
    std::unique_ptr<PangoFontDescription, decltype(&pango_font_description_free)> font(
        pango_font_description_new(), pango_font_description_free);
    pango_font_description_set_family(font.get(), family);
    pango_font_description_set_absolute_size(font.get(), size * PANGO_SCALE);
    pango_font_description_set_weight(font.get(), bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout.get(), font.get());
    pango_layout_get_pixel_extents(layout.get(), nullptr, &extent);
    if (extent.height <= max_height || size < 6) break;
  }
  cairo_move_to(cr, kMargin, y);
  pango_cairo_show_layout(cr, layout.get());
  return extent.height;
}

void draw(cairo_t* cr, const CertificateFields& f) {
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.5);  // navy, as the program's titles
  cairo_set_line_width(cr, 3);
  cairo_rectangle(cr, 25, 25, kWidth - 50, kHeight - 50);
  cairo_stroke(cr);
  double y = 70;
  if (!f.organisation.empty()) {
    y = 50;
    y += draw_text(cr, f.organisation, "DejaVu Sans", 14, false, y, 24) + 6;
  }
  y += draw_text(cr, f.title, "DejaVu Sans", 20, true, y, 80) + (f.organisation.empty() ? 44 : 30);
  cairo_set_source_rgb(cr, 0, 0, 0);
  y += draw_text(cr, "This certifies that", "DejaVu Sans", 16, false, y, 30) + 14;
  // Shown as typed; bytes that are no UTF-8 become U+FFFD rather than nothing.
  std::unique_ptr<char, decltype(&g_free)> name(
      g_utf8_make_valid(f.candidate.c_str(), static_cast<gssize>(f.candidate.size())), g_free);
  // Isolated (FSI ... PDI): a direction mark in the name (U+202E) reorders
  // the name alone, never what is drawn around it.
  y += draw_text(cr, "\u2068" + std::string(name.get()) + "\u2069", "DejaVu Sans", 34, true, y,
                 130) +
       14;
  y +=
      draw_text(cr, "completed the examination on " + f.date, "DejaVu Sans", 16, false, y, 30) + 30;
  y += draw_text(cr, "Score: " + f.score + " (" + f.percent + ")", "DejaVu Sans", 22, true, y, 40) +
       40;
  cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
  draw_text(cr, "Attempt " + f.attempt_id, "DejaVu Sans Mono", 11, false, std::max(y, 490.0), 24);
}

}  // namespace

void check_certificate_folder(const std::string& folder) {
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    throw CertificateError(folder + ": no such folder");
  }
  std::string probe = folder + "/.quiz-certificate-XXXXXX";
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) throw CertificateError(folder + ": cannot write certificates here: " + errno_text());
  ::close(fd);
  ::unlink(probe.c_str());
}

std::string safe_name(const std::string& name) {
  std::string out;
  if (g_utf8_validate(name.c_str(), static_cast<gssize>(name.size()), nullptr)) {
    int kept = 0;
    for (const char* p = name.c_str(); *p != '\0' && kept < 60; p = g_utf8_next_char(p)) {
      const gunichar c = g_utf8_get_char(p);
      if (g_unichar_isalnum(c)) {
        out.append(p, static_cast<std::size_t>(g_utf8_next_char(p) - p));
        ++kept;
      } else if (!out.empty() && out.back() != '-') {
        out += '-';
        ++kept;
      }
    }
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out.empty() ? "candidate" : out;
}

std::string write_certificate(const std::string& folder, const std::string& file_date,
                              const CertificateFields& fields) {
  TempFile temp;
  temp.path = folder + "/.quiz-certificate-XXXXXX";
  temp.fd = ::mkstemp(temp.path.data());
  if (temp.fd < 0) {
    temp.path.clear();
    throw CertificateError("cannot write the certificate: " + errno_text());
  }
  ::fchmod(temp.fd, 0644);

  Output output{temp.fd};
  cairo_surface_t* surface =
      cairo_pdf_surface_create_for_stream(write_all, &output, kWidth, kHeight);
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, fields.title.c_str());
  cairo_t* cr = cairo_create(surface);
  draw(cr, fields);
  cairo_show_page(cr);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (output.failed_errno != 0) {
    throw CertificateError(std::string("cannot write the certificate: ") +
                           std::strerror(output.failed_errno));
  }
  if (status != CAIRO_STATUS_SUCCESS) {
    throw CertificateError(std::string("cannot write the certificate: ") +
                           cairo_status_to_string(status));
  }
  if (::fsync(temp.fd) != 0)
    throw CertificateError("cannot write the certificate: " + errno_text());

  // Linked into place under a name nobody has: an existing file is never
  // replaced, and the name never shows a half-written file.
  const std::string stem = folder + "/" + file_date + "-" + safe_name(fields.candidate);
  // The suffix goes on as far as needed: a folder full of namesakes never
  // costs a candidate the certificate.
  for (unsigned long n = 1;; ++n) {
    const std::string path = stem + (n == 1 ? "" : "-" + std::to_string(n)) + ".pdf";
    if (::link(temp.path.c_str(), path.c_str()) == 0) return path;
    if (errno != EEXIST) throw CertificateError("cannot write the certificate: " + errno_text());
  }
}
