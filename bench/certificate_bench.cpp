// Writing one certificate, ours against the floor: the same page drawn bare
// with cairo and Pango straight into a file, without our safe name, the
// temporary file, the fsync and the link into place.
#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <pango/pangocairo.h>
#include <unistd.h>

#include <filesystem>

#include "certificate/certificate.h"

namespace {

const CertificateFields kFields = {"Ada Lovelace",
                                   "15 December 2026",
                                   "27 out of 30",
                                   "90.0%",
                                   "3f2b8c1e-5d4a-4e6f-9a7b-0c1d2e3f4a5b",
                                   CertificateFields::kStandardTitle,
                                   ""};

// Removes whatever an earlier process with the same id left behind, then makes the folder anew.
// The name keeps the two benchmarks' folders apart.
std::filesystem::path fresh_folder(const char* name) {
  const auto folder = std::filesystem::temp_directory_path() /
                      ("quiz-bench-" + std::to_string(getpid()) + "-" + name);
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

void Ours_WriteCertificate(benchmark::State& state) {
  const auto folder = fresh_folder("ours");
  for (auto _ : state) {
    const std::string path = write_certificate(folder.string(), "2026-12-15", kFields);
    // Removing the file is left out of the timing, yet done on every pass, so each certificate is
    // written into an empty folder.
    state.PauseTiming();
    std::filesystem::remove(path);
    state.ResumeTiming();
  }
  std::filesystem::remove_all(folder);
}

// Draws one centred line whose top, not its baseline, is at y. The layout starts at x = 50 and is
// 742 wide, leaving about 50 on the right of the 841.89-wide page. Pango counts widths in its own
// units, hence PANGO_SCALE.
void text(cairo_t* cr, const std::string& words, const char* font, double y) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  pango_layout_set_text(layout, words.c_str(), -1);
  pango_layout_set_width(layout, 742 * PANGO_SCALE);
  pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
  PangoFontDescription* description = pango_font_description_from_string(font);
  pango_layout_set_font_description(layout, description);
  cairo_move_to(cr, 50, y);
  pango_cairo_show_layout(cr, layout);
  // The layout keeps its own copy of the description, so this one is freed here.
  pango_font_description_free(description);
  g_object_unref(layout);
}

void Floor_WriteCertificate(benchmark::State& state) {
  const auto folder = fresh_folder("floor");
  const std::string path = (folder / "certificate.pdf").string();
  for (auto _ : state) {
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 841.89, 595.28);
    cairo_t* cr = cairo_create(surface);
    // The frame stands 25 points in from every edge: 841.89 - 2 * 25 = 791.89 wide and 595.28 - 2
    // * 25 = 545.28 high.
    cairo_rectangle(cr, 25, 25, 791.89, 545.28);
    cairo_stroke(cr);
    text(cr, "Provider Competency Examination Completion Certificate", "DejaVu Sans Bold 20px", 70);
    text(cr, "This certifies that", "DejaVu Sans 16px", 140);
    text(cr, kFields.candidate, "DejaVu Sans Bold 34px", 170);
    text(cr, "completed the examination on " + kFields.date, "DejaVu Sans 16px", 230);
    text(cr, "Score: " + kFields.score + " (" + kFields.percent + ")", "DejaVu Sans Bold 22px",
         280);
    text(cr, "Attempt " + kFields.attempt_id, "DejaVu Sans Mono 11px", 490);
    cairo_show_page(cr);
    cairo_destroy(cr);
    // Finishing writes out the rest of the PDF and closes the file, so it has to come before the
    // timing pauses and the file is removed.
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    state.PauseTiming();
    std::filesystem::remove(path);
    state.ResumeTiming();
  }
  std::filesystem::remove_all(folder);
}

}  // namespace

BENCHMARK(Ours_WriteCertificate)->Unit(benchmark::kMillisecond);
BENCHMARK(Floor_WriteCertificate)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
