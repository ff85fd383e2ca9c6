#pragma once

#include <stdexcept>
#include <string>

// A place in a bank file: 1-based line, and 1-based column in characters.
struct TextPosition {
  int line = 1;
  int column = 1;
  bool operator==(const TextPosition&) const = default;
};

// A bank file the exam cannot use; what() says what is wrong, at() where.
class BankError : public std::runtime_error {
 public:
  BankError(TextPosition at, const std::string& what) : std::runtime_error(what), at_(at) {}
  TextPosition at() const { return at_; }

 private:
  TextPosition at_;
};
