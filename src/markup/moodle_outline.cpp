// A Moodle XML bank parsed with libxml2 and outlined as JSON. The parser
// loads nothing and declares nothing: a document type (where entities, and
// so external files and expansion bombs, would be declared) stops it at
// once, and it never reaches the network.
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "markup/markup.h"

namespace markup {
namespace {

using json = nlohmann::json;

struct Parse {
  startElementNsSAX2Func build_element = nullptr;
  std::optional<std::pair<std::string, std::size_t>> fault;
};

// Where the parser is now, as a byte offset into what it was given.
std::size_t offset_now(const xmlParserCtxt* ctxt, const xmlChar* at) {
  return static_cast<std::size_t>(ctxt->input->consumed) +
         static_cast<std::size_t>(at - ctxt->input->base);
}

Parse& parse_of(void* context) {
  return *static_cast<Parse*>(static_cast<xmlParserCtxt*>(context)->_private);
}

// Builds the element as usual and keeps where its start tag begins (its
// '<': an attribute value cannot hold one) in the node's _private field.
void on_element(void* context, const xmlChar* name, const xmlChar* prefix, const xmlChar* uri,
                int namespaces, const xmlChar** namespace_list, int attributes, int defaulted,
                const xmlChar** attribute_list) {
  auto* ctxt = static_cast<xmlParserCtxt*>(context);
  parse_of(context).build_element(context, name, prefix, uri, namespaces, namespace_list,
                                  attributes, defaulted, attribute_list);
  const xmlChar* at = ctxt->input->cur;
  while (at > ctxt->input->base && *at != '<') --at;
  if (ctxt->node != nullptr) {
    ctxt->node->_private = reinterpret_cast<void*>(offset_now(ctxt, at) + 1);
  }
}

void on_document_type(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto* ctxt = static_cast<xmlParserCtxt*>(context);
  Parse& parse = parse_of(context);
  if (!parse.fault) {
    const xmlChar* at = ctxt->input->cur;
    while (at > ctxt->input->base && *at != '<') --at;
    parse.fault.emplace("a document type (<!DOCTYPE ...>), which a question bank has no use for",
                        offset_now(ctxt, at));
  }
  xmlStopParser(ctxt);
}

void on_error(void* context, xmlError* error) {
  auto* ctxt = static_cast<xmlParserCtxt*>(context);
  Parse& parse = parse_of(context);
  if (parse.fault || error->level < XML_ERR_ERROR) return;
  std::string message = error->message != nullptr ? error->message : "malformed XML";
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
    message.pop_back();
  }
  parse.fault.emplace("malformed XML: " + message, offset_now(ctxt, ctxt->input->cur));
}

struct DocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct ContextFree {
  void operator()(xmlParserCtxt* ctxt) const { xmlFreeParserCtxt(ctxt); }
};

bool named(const xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE &&
         xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

std::size_t start_of(const xmlNode* node) {
  const auto value = reinterpret_cast<std::uintptr_t>(node->_private);
  return value > 0 ? value - 1 : 0;
}

const xmlNode* child(const xmlNode* node, const char* name) {
  for (const xmlNode* c = node->children; c != nullptr; c = c->next) {
    if (named(c, name)) return c;
  }
  return nullptr;
}

std::string content(const xmlNode* node) {
  if (node == nullptr) return {};
  xmlChar* text = xmlNodeGetContent(node);
  if (text == nullptr) return {};
  std::string out(reinterpret_cast<const char*>(text));
  xmlFree(text);
  return out;
}

std::optional<std::string> attribute(const xmlNode* node, const char* name) {
  xmlChar* value = xmlGetNoNsProp(node, reinterpret_cast<const xmlChar*>(name));
  if (value == nullptr) return std::nullopt;
  std::string text(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return text;
}

std::string_view trim_xml_blanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

json fault(const std::string& what, std::size_t at) {
  return {{"error", what}, {"at", at}};
}

// A question's parts the exam may show; the rest (name, feedback, files,
// hints, tags) is left out.
json outline(const xmlNode* question, const std::string& type) {
  json q = {{"type", type}, {"at", start_of(question)}};
  if (type != "multichoice" && type != "truefalse") return q;
  const xmlNode* text = child(question, "questiontext");
  q["format"] = text != nullptr ? attribute(text, "format").value_or("html") : "html";
  q["text"] = text != nullptr ? content(child(text, "text")) : "";
  q["text_at"] = start_of(text != nullptr ? text : question);
  if (const xmlNode* single = child(question, "single")) q["single"] = content(single);
  json answers = json::array();
  for (const xmlNode* a = question->children; a != nullptr; a = a->next) {
    if (!named(a, "answer")) continue;
    json answer = {{"text", content(child(a, "text"))},
                   {"fraction", attribute(a, "fraction").value_or("0")},
                   {"at", start_of(a)}};
    if (const auto format = attribute(a, "format")) answer["format"] = *format;
    answers.push_back(std::move(answer));
  }
  q["answers"] = std::move(answers);
  return q;
}

// More attributes on one element than any export has: libxml2 checks each
// against all before it, so 200,000 would keep a start busy for minutes.
constexpr std::size_t kMaxAttributes = 100;

// Where the first element with more than kMaxAttributes attributes starts,
// found in one pass over the bytes before the parser sees them.
std::optional<std::size_t> crowded_element(std::string_view xml) {
  for (std::size_t i = xml.find('<'); i != std::string_view::npos; i = xml.find('<', i)) {
    const std::string_view rest = xml.substr(i);
    if (rest.starts_with("<!--") || rest.starts_with("<![CDATA[")) {
      const std::size_t end = xml.find(rest[2] == '-' ? "-->" : "]]>", i);
      if (end == std::string_view::npos) return std::nullopt;
      i = end + 3;
      continue;
    }
    std::size_t count = 0;
    char quote = 0;
    std::size_t j = i + 1;
    for (; j < xml.size(); ++j) {
      const char c = xml[j];
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '=') {
        ++count;
      } else if (c == '>') {
        break;
      }
    }
    if (count > kMaxAttributes) return i;
    i = j;
  }
  return std::nullopt;
}

json outline_document(std::string_view xml) {
  if (trim_xml_blanks(xml).empty()) return fault("malformed XML: the file is empty", xml.size());
  if (const auto crowded = crowded_element(xml)) {
    return fault("an element with more than " + std::to_string(kMaxAttributes) +
                     " attributes, more than any bank has",
                 *crowded);
  }
  const std::unique_ptr<xmlParserCtxt, ContextFree> ctxt(
      xmlCreateMemoryParserCtxt(xml.data(), static_cast<int>(xml.size())));
  if (!ctxt) throw std::bad_alloc();
  Parse parse;
  ctxt->_private = &parse;
  parse.build_element = ctxt->sax->startElementNs;
  ctxt->sax->startElementNs = on_element;
  ctxt->sax->internalSubset = on_document_type;
  ctxt->sax->externalSubset = nullptr;
  ctxt->sax->serror = on_error;
  // The bytes were checked as UTF-8: a declaration naming another encoding
  // does not make the parser read them otherwise.
  xmlCtxtUseOptions(ctxt.get(), XML_PARSE_NONET | XML_PARSE_BIG_LINES | XML_PARSE_NOERROR |
                                    XML_PARSE_NOWARNING | XML_PARSE_IGNORE_ENC);
  xmlParseDocument(ctxt.get());
  const std::unique_ptr<xmlDoc, DocFree> doc(ctxt->myDoc);
  ctxt->myDoc = nullptr;
  if (parse.fault) return fault(parse.fault->first, parse.fault->second);
  if (!doc || ctxt->wellFormed == 0) return fault("malformed XML", xml.size());
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  if (root == nullptr) return fault("no <quiz> element", 0);
  if (!named(root, "quiz")) {
    return fault("the document's element is <" +
                     std::string(reinterpret_cast<const char*>(root->name)) +
                     ">; a Moodle XML bank is a <quiz>",
                 start_of(root));
  }
  json questions = json::array();
  for (const xmlNode* q = root->children; q != nullptr; q = q->next) {
    if (!named(q, "question")) continue;
    const auto type = attribute(q, "type");
    if (!type) {
      // A question the bank's check refuses, or skips with the rest it cannot show.
      questions.push_back({{"type", ""}, {"at", start_of(q)}});
      continue;
    }
    if (*type == "category") continue;
    questions.push_back(outline(q, *type));
  }
  return {{"questions", std::move(questions)}};
}

}  // namespace

std::string moodle_outline(std::string_view xml) {
  return outline_document(xml).dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace markup
