/*
 * Wraps the C++ certificate writer in plain C calls: a std::exception thrown by the work becomes
 * status 1 with its message in *error. Texts leave as malloc'd copies, which the caller owns until
 * it hands them to quiz_certificate_free.
 */
#include "certificate/certificate_module.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "certificate/certificate.h"

namespace {

// The extra byte carries the terminating zero along: "abc" takes 4 bytes. Returns null when malloc
// fails.
char* copy(const std::string& text) {
  char* out = static_cast<char*>(std::malloc(text.size() + 1));
  if (out != nullptr) std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

}  // namespace

extern "C" {

int quiz_certificate_check_folder(const char* folder, char** error) {
  try {
    check_certificate_folder(folder);
    return 0;
  } catch (const std::exception& e) {
    *error = copy(e.what());
    return 1;
  }
}

int quiz_certificate_write(const char* folder, const char* file_date, const char* candidate,
                           const char* date, const char* score, const char* percent,
                           const char* attempt_id, const char* title, const char* organisation,
                           char** path, char** error) {
  try {
    CertificateFields fields{candidate,
                             date,
                             score,
                             percent,
                             attempt_id,
                             title != nullptr ? title : CertificateFields::kStandardTitle,
                             organisation != nullptr ? organisation : ""};
    *path = copy(write_certificate(folder, file_date, fields));
    return 0;
  } catch (const std::exception& e) {
    *error = copy(e.what());
    return 1;
  }
}

// Pairs with the malloc in copy, so both run inside this module. Null is accepted, since free
// ignores it.
void quiz_certificate_free(char* text) {
  std::free(text);
}

}  // extern "C"
