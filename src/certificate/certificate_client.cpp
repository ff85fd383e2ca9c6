/*
 * Writes certificates through a module loaded at run time, reached by plain C functions. Each call
 * goes through one table of function pointers, filled on first use. Attempts and headings are
 * turned into C strings on the way in; a non-zero result comes back as a Refused carrying the
 * module's message.
 */
#include "certificate/certificate_client.h"

#include <ctime>

#include "certificate/certificate_module.h"
#include "modules/load_module.h"

namespace certificate {
namespace {

struct Module {
  decltype(&quiz_certificate_check_folder) check_folder;
  decltype(&quiz_certificate_write) write;
  decltype(&quiz_certificate_free) free;
};

// The static is initialised once, even when threads race to the first call; if loading throws, it
// stays unset and the next call tries again.
const Module& module() {
  static const Module loaded = [] {
    void* handle = modules::load(QUIZ_CERTIFICATE_MODULE);
    return Module{reinterpret_cast<decltype(&quiz_certificate_check_folder)>(
                      modules::symbol(handle, "quiz_certificate_check_folder")),
                  reinterpret_cast<decltype(&quiz_certificate_write)>(
                      modules::symbol(handle, "quiz_certificate_write")),
                  reinterpret_cast<decltype(&quiz_certificate_free)>(
                      modules::symbol(handle, "quiz_certificate_free"))};
  }();
  return loaded;
}

// Text made by the module is paired with the module's own free function, not with this program's.
std::string take(char* text) {
  return modules::take(text, module().free);
}

// The local date of time, in the given strftime form (C locale names).
std::string local_date(Attempt::Time time, const char* form) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[64];
  // strftime returns 0 when the result does not fit, and the buffer's content is then unspecified,
  // so an empty string is returned instead.
  return std::strftime(text, sizeof text, form, &local) > 0 ? text : "";
}

}  // namespace

void check_folder(const std::string& folder) {
  char* error = nullptr;
  if (module().check_folder(folder.c_str(), &error) != 0) throw Refused(take(error));
}

std::string write(const std::string& folder, const Attempt& a, const Heading& heading) {
  std::string day = local_date(a.finished_at, "%d %B %Y");
  // %d pads to two digits, so "05 March 2026" becomes "5 March 2026".
  if (day.starts_with('0')) day.erase(0, 1);
  const std::string score = std::to_string(a.score) + " out of " + std::to_string(a.questions);
  // With a pass mark only a passed attempt has a certificate, and it says so.
  const std::string percent =
      a.pass_mark ? a.percent + "; passed, pass mark " + *a.pass_mark + "%" : a.percent;
  char* path = nullptr;
  char* error = nullptr;
  // The temporary date string lives until the whole call has returned, so its c_str() stays valid
  // throughout. A null title or organisation tells the module that none was given.
  if (module().write(folder.c_str(), local_date(a.finished_at, "%Y-%m-%d").c_str(),
                     a.candidate.c_str(), day.c_str(), score.c_str(), percent.c_str(), a.id.c_str(),
                     heading.title ? heading.title->c_str() : nullptr,
                     heading.organisation ? heading.organisation->c_str() : nullptr, &path,
                     &error) != 0) {
    throw Refused(take(error));
  }
  return take(path);
}

}  // namespace certificate
