// HTML laid out as plain text with libxml2's HTML parser, which recovers from
// anything (unclosed elements, stray '<' and '&') the way browsers do.
#include <libxml/HTMLparser.h>

#include <cctype>
#include <memory>
#include <new>
#include <string_view>

#include "markup/markup.h"

namespace markup {
namespace {

bool named(const xmlNode* node, std::initializer_list<std::string_view> names) {
  const std::string_view name = reinterpret_cast<const char*>(node->name);
  for (const std::string_view n : names) {
    if (name == n) return true;
  }
  return false;
}

// Elements whose content is not shown.
bool is_hidden(const xmlNode* node) {
  return named(node, {"script", "style", "head", "title", "template", "noscript", "object",
                      "iframe", "select", "textarea", "button"});
}

// Elements that begin and end a line of their own.
bool is_block(const xmlNode* node) {
  return named(node, {"p",     "div",     "h1",      "h2",      "h3",         "h4",
                      "h5",    "h6",      "tr",      "li",      "ul",         "ol",
                      "dl",    "dt",      "dd",      "table",   "blockquote", "pre",
                      "hr",    "section", "article", "header",  "footer",     "nav",
                      "aside", "main",    "address", "figure",  "figcaption", "fieldset",
                      "form",  "caption", "center",  "details", "summary",    "body"});
}

// The text as it is being laid out: runs of whitespace become one space,
// held back until a word follows on the same line.
class Layout {
 public:
  explicit Layout(bool keep_line_breaks) : keep_line_breaks_(keep_line_breaks) {}

  void words(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '\n' && (keep_line_breaks_ || preformatted_ > 0)) {
        line_break();
      } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
        if (preformatted_ > 0 && c != '\r') {
          word(" ");
        } else {
          space_ = true;
        }
      } else if (c == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0') {
        word(" ");  // a no-break space is a space that is never collapsed
        ++i;
      } else {
        word(text.substr(i, 1));
      }
    }
  }

  void word(std::string_view text) {
    if (space_ && !out_.empty() && out_.back() != '\n') out_ += ' ';
    space_ = false;
    out_ += text;
  }

  void space() { space_ = true; }

  void line_break() {
    out_ += '\n';
    space_ = false;
  }

  // A block's edge: a new line, unless one has just begun.
  void block_edge() {
    if (!out_.empty() && out_.back() != '\n') out_ += '\n';
    space_ = false;
  }

  void enter_preformatted() { ++preformatted_; }
  void leave_preformatted() { --preformatted_; }

  // No blank lines or spaces at either end, nor spaces at a line's end.
  std::string take() {
    std::string text;
    text.reserve(out_.size());
    for (const char c : out_) {
      if (c == '\n') {
        while (!text.empty() && text.back() == ' ') text.pop_back();
      }
      text += c;
    }
    const auto first = text.find_first_not_of(" \n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \n");
    return text.substr(first, last - first + 1);
  }

 private:
  bool keep_line_breaks_;
  int preformatted_ = 0;
  bool space_ = false;
  std::string out_;
};

std::string attribute(const xmlNode* node, const char* name) {
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  if (value == nullptr) return {};
  std::string text(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return text;
}

// What an element shows before its content; false if its content is hidden.
bool enter(const xmlNode* node, Layout& layout) {
  if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
    if (node->content != nullptr) layout.words(reinterpret_cast<const char*>(node->content));
    return false;
  }
  if (node->type != XML_ELEMENT_NODE) return false;
  if (is_hidden(node)) return false;
  if (named(node, {"br"})) {
    layout.line_break();
    return false;
  }
  if (named(node, {"img"})) {
    Layout alt(false);
    alt.words(attribute(node, "alt"));
    const std::string words = alt.take();
    layout.word(words.empty() ? "[image]" : "[image: " + words + "]");
    return false;
  }
  if (named(node, {"td", "th"})) layout.space();
  if (is_block(node)) layout.block_edge();
  if (named(node, {"li"})) layout.word("• ");
  if (named(node, {"pre"})) layout.enter_preformatted();
  return true;
}

void leave(const xmlNode* node, Layout& layout) {
  if (node->type != XML_ELEMENT_NODE || is_hidden(node)) return;
  if (named(node, {"pre"})) layout.leave_preformatted();
  if (named(node, {"td", "th"})) layout.space();
  if (is_block(node)) layout.block_edge();
}

struct DocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

// The HTML parser knows no internal subset: "<!DOCTYPE x [<!ENTITY ...>]>"
// would come out as text. A document type says nothing the exam shows, so a
// leading one is passed over whole, its bracketed subset and quotes too.
std::string_view without_document_type(std::string_view html) {
  const std::size_t start = html.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return html;
  const std::string_view rest = html.substr(start);
  constexpr std::string_view kDoctype = "<!doctype";
  if (rest.size() < kDoctype.size()) return html;
  for (std::size_t i = 0; i < kDoctype.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(rest[i])) != kDoctype[i]) return html;
  }
  char quote = 0;
  int depth = 0;
  for (std::size_t i = kDoctype.size(); i < rest.size(); ++i) {
    const char c = rest[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[') {
      ++depth;
    } else if (c == ']' && depth > 0) {
      --depth;
    } else if (c == '>' && depth == 0) {
      return rest.substr(i + 1);
    }
  }
  return html;  // unclosed: the parser's to make sense of
}

}  // namespace

std::string html_to_text(std::string_view whole, bool keep_line_breaks) {
  const std::string_view html = without_document_type(whole);
  if (html.empty()) return {};
  const std::unique_ptr<xmlDoc, DocFree> doc(
      htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
                     HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING));
  if (!doc) throw std::bad_alloc();
  Layout layout(keep_line_breaks);
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  // Walked without recursion: the parser accepts elements nested deeper than
  // the stack could follow.
  const xmlNode* node = root;
  while (node != nullptr) {
    if (enter(node, layout) && node->children != nullptr) {
      node = node->children;
      continue;
    }
    while (node != nullptr) {
      leave(node, layout);
      if (node == root) {
        node = nullptr;
      } else if (node->next != nullptr) {
        node = node->next;
        break;
      } else {
        node = node->parent;
      }
    }
  }
  return layout.take();
}

}  // namespace markup
