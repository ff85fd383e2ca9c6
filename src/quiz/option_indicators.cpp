#include "quiz/option_indicators.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// An X bitmap of a ring size pixels across, with a dot in it when chosen.
std::string indicator_xbm(int size, bool chosen) {
  const double radius = size / 2.0;
  const double ring = std::max(1.0, size / 10.0);
  // Built by hand, not by a string stream: the streams would bring the C++
  // locale's code into every run's memory.
  std::string xbm = "#define i_width " + std::to_string(size) + "\n#define i_height " +
                    std::to_string(size) + "\nstatic unsigned char i_bits[] = {\n";
  const int row_bytes = (size + 7) / 8;
  for (int y = 0; y < size; ++y) {
    for (int b = 0; b < row_bytes; ++b) {
      int byte = 0;
      for (int bit = 0; bit < 8 && b * 8 + bit < size; ++bit) {
        const double dx = b * 8 + bit + 0.5 - radius;
        const double dy = y + 0.5 - radius;
        const double d = std::sqrt(dx * dx + dy * dy);
        if ((d <= radius && d > radius - ring) || (chosen && d <= radius * 0.45)) {
          byte |= 1 << bit;
        }
      }
      // The toolkit's reader takes each number as a word of its own.
      char hex[9];
      std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(byte));
      xbm += (y == 0 && b == 0 ? "0x" : ", 0x");
      xbm += hex;
    }
  }
  xbm += "\n};";
  return xbm;
}

}  // namespace

void OptionIndicators::make() {
  const int linespace =
      std::stoi(std::string(tk_.call("font", "metrics", font_, tk_.literal("-linespace")).str()));
  const int size = std::max(9, linespace * 3 / 4);
  for (const bool chosen : {false, true}) {
    std::string& image = chosen ? on_ : off_;
    image = std::string(tk_.call("image", "create", "bitmap", "-data", indicator_xbm(size, chosen),
                                 "-foreground", "black")
                            .str());
  }
}

void OptionIndicators::use_on(const std::string& radio) {
  if (off_.empty()) make();
  tk_.call(radio, "configure", "-image", off_, "-selectimage", on_, "-compound", "left",
           "-indicatoron", 0, "-borderwidth", 0, "-selectcolor",
           tk_.call(radio, "cget", "-background"));
}

OptionIndicators::~OptionIndicators() {
  try {
    for (const auto* image : {&off_, &on_}) {
      if (!image->empty()) tk_.call("image", "delete", *image);
    }
  } catch (const tk::Error&) {
    // The main window is gone, and its images with it.
  }
}
