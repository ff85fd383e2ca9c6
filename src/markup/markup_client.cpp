// The program's side of the markup module: loaded the first time a bank
// holds a text in HTML or is Moodle XML.
#include <new>

#include "markup/markup.h"
#include "markup/markup_module.h"
#include "modules/load_module.h"

namespace markup {
namespace {

struct Module {
  decltype(&quiz_markup_html_to_text) html_to_text;
  decltype(&quiz_markup_moodle_outline) moodle_outline;
  decltype(&quiz_markup_free) free;
};

const Module& module() {
  static const Module loaded = [] {
    void* handle = modules::load(QUIZ_MARKUP_MODULE);
    return Module{
        reinterpret_cast<decltype(&quiz_markup_html_to_text)>(
            modules::symbol(handle, "quiz_markup_html_to_text")),
        reinterpret_cast<decltype(&quiz_markup_moodle_outline)>(
            modules::symbol(handle, "quiz_markup_moodle_outline")),
        reinterpret_cast<decltype(&quiz_markup_free)>(modules::symbol(handle, "quiz_markup_free"))};
  }();
  return loaded;
}

std::string take(char* text) {
  if (text == nullptr) throw std::bad_alloc();
  return modules::take(text, module().free);
}

}  // namespace

std::string html_to_text(std::string_view html, bool keep_line_breaks) {
  return take(module().html_to_text(html.data(), html.size(), keep_line_breaks ? 1 : 0));
}

std::string moodle_outline(std::string_view xml) {
  return take(module().moodle_outline(xml.data(), xml.size()));
}

}  // namespace markup
