/*
 * Wraps the markup functions in a C interface whose results are malloc'd strings, to be handed
 * back to quiz_markup_free.
 */
#include "markup/markup_module.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "markup/markup.h"

namespace {

template <class Make>
char* copy_of(Make make) {
  // Exceptions must not cross the C boundary: a std::exception, like a failed malloc, becomes
  // null, which markup_client.cpp throws as std::bad_alloc.
  try {
    const std::string text = make();
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (out != nullptr) std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // namespace

extern "C" {

char* quiz_markup_html_to_text(const char* html, size_t length, int keep_line_breaks) {
  return copy_of([&] { return markup::html_to_text({html, length}, keep_line_breaks != 0); });
}

char* quiz_markup_moodle_outline(const char* xml, size_t length) {
  return copy_of([&] { return markup::moodle_outline({xml, length}); });
}

void quiz_markup_free(char* text) {
  std::free(text);
}

}  // extern "C"
