#include "questions/bank_identity.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace {

void append_text(std::string& out, const std::string& text) {
  out += std::to_string(text.size());
  out += ':';
  out += text;
}

}  // namespace

std::string canonical_bank_text(std::span<const Question> questions) {
  std::string out;
  for (const auto& q : questions) {
    append_text(out, q.prompt);
    append_text(out, std::to_string(q.options.size()));
    for (const auto& option : q.options) append_text(out, option);
    append_text(out, q.answer);
  }
  return out;
}

std::string bank_sha256(std::span<const Question> questions) {
  const std::string text = canonical_bank_text(questions);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("SHA-256 failed");
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0x0f];
  }
  return hex;
}
