/*
 * Loads the speech module at run time and forwards a Speaker's calls to it through function
 * pointers. The constructor opens the connection that cancel and say then use, and the destructor
 * closes it.
 */
#include "speech/speech_client.h"

#include <stdexcept>

#include "modules/load_module.h"
#include "speech/speech_module.h"

namespace speech {
namespace {

constexpr int kConnectMs = 2000;
constexpr int kCloseMs = 500;

struct Module {
  // decltype takes each pointer's type from the module's header without needing the function at
  // link time.
  decltype(&quiz_speech_open) open;
  decltype(&quiz_speech_cancel) cancel;
  decltype(&quiz_speech_say) say;
  decltype(&quiz_speech_close) close;
  decltype(&quiz_speech_free_error) free_error;
};

const Module& module() {
  // Loaded at the first call and shared by all later ones; if loading throws, nothing is stored
  // and the next call tries again.
  static const Module loaded = [] {
    void* handle = modules::load(QUIZ_SPEECH_MODULE);
    const auto resolve = [handle](const char* name) { return modules::symbol(handle, name); };
    Module m{};
    m.open = reinterpret_cast<decltype(m.open)>(resolve("quiz_speech_open"));
    m.cancel = reinterpret_cast<decltype(m.cancel)>(resolve("quiz_speech_cancel"));
    m.say = reinterpret_cast<decltype(m.say)>(resolve("quiz_speech_say"));
    m.close = reinterpret_cast<decltype(m.close)>(resolve("quiz_speech_close"));
    m.free_error = reinterpret_cast<decltype(m.free_error)>(resolve("quiz_speech_free_error"));
    return m;
  }();
  return loaded;
}

}  // namespace

Speaker::Speaker() {
  char* error = nullptr;
  speech_ = module().open(kConnectMs, &error);
  // The text was allocated by the module, so the module's own function goes along to free it.
  // Throwing here also means the destructor does not run, so close is not given a null connection.
  if (speech_ == nullptr) throw std::runtime_error(modules::take(error, module().free_error));
}

Speaker::~Speaker() {
  module().close(speech_, kCloseMs);
}

void Speaker::cancel() {
  module().cancel(speech_);
}

void Speaker::say(const std::string& text) {
  module().say(speech_, text.c_str());
}

}  // namespace speech
