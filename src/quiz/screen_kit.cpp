#include "quiz/screen_kit.h"

#include <algorithm>

int ScreenKit::wrap_length(int standard) const {
  const int scaled = px(standard);
  if (scaled <= standard) return scaled;  // the standard layout as it always was
  return std::min(scaled, tk.screen_size(master).width - px(80));
}
