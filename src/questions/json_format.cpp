// The program's own exact form:
//   {"questions": [{"prompt": "...", "options": ["...", ...], "answer": "..."}]}
// Every text is kept exactly as written, outer spaces included. Read through
// the JSON library's event interface, so that every fault has a place.
#include <iterator>
#include <nlohmann/json.hpp>

#include "questions/bank_formats.h"

namespace {

using json = nlohmann::json;

// Walks the text for the parser and leaves behind how far the parser has
// read, so that each event can be given its place in the file.
class TrackingIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  TrackingIterator() = default;
  // last_read points to a variable outside the iterator, so the copies the library makes all
  // report to the same place.
  TrackingIterator(const char* at, const char** last_read) : at_(at), last_read_(last_read) {}
  // Reading a character is what records it. Moving on or comparing leaves the record alone, so it
  // stays on the last character the parser took.
  reference operator*() const {
    *last_read_ = at_;
    return *at_;
  }
  TrackingIterator& operator++() {
    ++at_;
    return *this;
  }
  TrackingIterator operator++(int) {
    TrackingIterator before = *this;
    ++at_;
    return before;
  }
  bool operator==(const TrackingIterator& other) const { return at_ == other.at_; }

 private:
  const char* at_ = nullptr;
  const char** last_read_ = nullptr;
};

// A state machine: place_ says what may come next, and each event either moves it on or throws a
// BankError. The events must call token_start once each, in order, as each place is worked out
// from the end of the token before.
class BankEvents : public nlohmann::json_sax<json> {
 public:
  BankEvents(const BankSource& source, const char** last_read)
      : source_(source), base_(source.text().data()), last_read_(last_read) {}

  // An outer object with no keys parses without a fault, so the missing list is noticed only here.
  // The questions are moved out, so this is called once, after the parse.
  std::vector<ReadQuestion> take() {
    if (!saw_questions_) fail(0, "no \"questions\" list");
    return std::move(questions_);
  }

  bool null() override { return wrong_value("null", token_start()); }
  bool boolean(bool) override { return wrong_value("true or false", token_start()); }
  bool number_integer(number_integer_t) override { return wrong_value("a number", token_start()); }
  bool number_unsigned(number_unsigned_t) override {
    return wrong_value("a number", token_start());
  }
  bool number_float(number_float_t, const string_t&) override {
    return wrong_value("a number", token_start());
  }
  // JSON text has no binary values, but the library's interface declares this event pure virtual.
  bool binary(binary_t&) override { return wrong_value("binary data", token_start()); }

  bool string(string_t& value) override {
    const std::size_t at = token_start();
    switch (place_) {
      case Place::prompt:
        question().prompt = std::move(value);
        question().prompt_at = at;
        place_ = Place::question;
        return true;
      case Place::answer:
        // Held until the object ends, as "answer" may come before "options".
        answer_ = std::move(value);
        question().answer_at = at;
        place_ = Place::question;
        return true;
      case Place::option:
        question().options.push_back(std::move(value));
        question().option_at.push_back(at);
        // place_ stays at option, so the next text joins the same list.
        return true;
      default:
        return wrong_value("a text", at);
    }
  }

  bool start_object(std::size_t) override {
    const std::size_t at = token_start();
    if (place_ == Place::top) {
      place_ = Place::bank;
      return true;
    }
    if (place_ == Place::list) {
      questions_.emplace_back();
      question().prompt_at = at;
      question().answer_at = at;
      // What was gathered for the question before must go, or its keys would count as seen in this
      // one.
      seen_keys_.clear();
      answer_.reset();
      place_ = Place::question;
      return true;
    }
    return wrong_value("an object", at);
  }

  bool key(string_t& name) override {
    const std::size_t at = token_start();
    if (place_ == Place::bank) {
      if (name != "questions") fail(at, "unknown key \"" + name + "\"; expected \"questions\"");
      if (saw_questions_) fail(at, "a second \"questions\"");
      saw_questions_ = true;
      place_ = Place::questions_value;
      return true;
    }
    // Place::question
    if (name != "prompt" && name != "options" && name != "answer") {
      fail(at, "unknown key \"" + name + "\"; a question has \"prompt\", \"options\", \"answer\"");
    }
    // The library reports a repeated key like any other. Without this check a second "options"
    // would add to the first list.
    if (std::find(seen_keys_.begin(), seen_keys_.end(), name) != seen_keys_.end()) {
      fail(at, "a second \"" + name + "\" in one question");
    }
    seen_keys_.push_back(name);
    place_ = name == "prompt" ? Place::prompt : name == "options" ? Place::options : Place::answer;
    return true;
  }

  bool end_object() override {
    const std::size_t at = token_start();
    if (place_ == Place::bank) {
      place_ = Place::done;
      return true;
    }
    // Place::question: the end of one question.
    for (const char* key : {"prompt", "options", "answer"}) {
      // Keys may come in any order, so a missing one is known only at the closing brace. Past this
      // loop answer_ is set, as any value but a text after "answer" has thrown.
      if (std::find(seen_keys_.begin(), seen_keys_.end(), key) == seen_keys_.end()) {
        fail(at, std::string("the question has no \"") + key + "\"");
      }
    }
    auto& q = question();
    for (std::size_t i = 0; i < q.options.size(); ++i) {
      // Options ["A", "B", "B"] with answer "B" give right = {1, 2}; an answer that matches no
      // option leaves right empty. Neither throws here.
      if (q.options[i] == *answer_) q.right.push_back(i);
    }
    place_ = Place::list;
    return true;
  }

  bool start_array(std::size_t) override {
    const std::size_t at = token_start();
    if (place_ == Place::questions_value) {
      place_ = Place::list;
      return true;
    }
    if (place_ == Place::options) {
      place_ = Place::option;
      return true;
    }
    return wrong_value("a list", at);
  }

  bool end_array() override {
    // Called for its effect: it moves previous_end_ past the ']'. Otherwise the next event would
    // be placed at this bracket.
    token_start();
    // Only two lists can be open: the options, which lead back to their question, and the
    // questions, which lead back to the outer object.
    place_ = place_ == Place::option ? Place::question : Place::bank;
    return true;
  }

  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& error) override {
    // The library's message without its own prefix and place.
    std::string what = error.what();
    if (const auto colon = what.find(": "); colon != std::string::npos) what.erase(0, colon + 2);
    // The position counts the characters read, so the last one read is at one less; 0 means none
    // was read.
    fail(position > 0 ? position - 1 : 0, what);
  }

 private:
  // The form has a fixed depth, so one value is enough to know where the parser is, with no stack
  // of open objects and lists.
  enum class Place {
    top,              // before the outer object
    bank,             // in the outer object
    questions_value,  // after "questions":
    list,             // in the list of questions
    question,         // in one question's object
    prompt,           // after "prompt":
    options,          // after "options":
    option,           // in the list of options
    answer,           // after "answer":
    done,
  };

  ReadQuestion& question() { return questions_.back(); }
  [[noreturn]] void fail(std::size_t offset, const std::string& what) const {
    throw BankError(source_.position(offset), what);
  }

  // Where the token just read begins: after the previous one, past blanks
  // and separators.
  std::size_t token_start() {
    // In {"questions": [ the brace is at 0 and leaves previous_end_ at 1. The key begins at 1 and
    // its closing quote is at 11, which leaves 12. For the list, the colon at 12 and the space at
    // 13 are skipped, giving 14.
    const std::string_view text = source_.text();
    std::size_t at = previous_end_;
    while (at < text.size() &&
           std::string_view(" \t\r\n:,").find(text[at]) != std::string_view::npos) {
      ++at;
    }
    previous_end_ = static_cast<std::size_t>(*last_read_ - base_) + 1;
    return at;
  }

  // Every branch throws, so no case runs into the next. The bool result only lets an event return
  // this call.
  bool wrong_value(const std::string& found, std::size_t at) {
    switch (place_) {
      case Place::top:
        fail(at, "expected an object {\"questions\": [...]}, not " + found);
      case Place::questions_value:
        fail(at, "\"questions\" must be a list, not " + found);
      case Place::list:
        fail(at, "each question must be an object, not " + found);
      case Place::prompt:
        fail(at, "\"prompt\" must be a text, not " + found);
      case Place::answer:
        fail(at, "\"answer\" must be a text, not " + found);
      case Place::options:
        fail(at, "\"options\" must be a list of texts, not " + found);
      case Place::option:
        fail(at, "each option must be a text, not " + found);
      default:
        fail(at, "unexpected " + found);
    }
  }

  const BankSource& source_;
  const char* base_;
  const char** last_read_;
  // Offset just past the last character read for the previous event.
  std::size_t previous_end_ = 0;
  Place place_ = Place::top;
  bool saw_questions_ = false;
  std::vector<std::string> seen_keys_;
  std::optional<std::string> answer_;
  std::vector<ReadQuestion> questions_;
};

}  // namespace

std::vector<ReadQuestion> read_json(const BankSource& source) {
  const std::string& text = source.text();
  const char* last_read = text.data();
  BankEvents events(source, &last_read);
  // The result is not needed: the events return true or throw, and parse_error throws too, so a
  // failed parse does not come back as false.
  json::sax_parse(TrackingIterator(text.data(), &last_read),
                  TrackingIterator(text.data() + text.size(), &last_read), &events);
  return events.take();
}

std::string write_json(const QuestionBank& bank) {
  // Begun as an array, so that an empty bank is written as [] and not null. The ordered type keeps
  // prompt, options, answer in that order; the plain one would sort the keys.
  nlohmann::ordered_json questions = nlohmann::ordered_json::array();
  for (const Question& q : bank) {
    questions.push_back({{"prompt", q.prompt}, {"options", q.options}, {"answer", q.answer}});
  }
  const nlohmann::ordered_json whole = {{"questions", std::move(questions)}};
  return whole.dump(2, ' ', false) + "\n";
}
