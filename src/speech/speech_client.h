#pragma once

#include <memory>
#include <string>

struct quiz_speech;

// The program's side of the speech module: speech-dispatcher, reached
// without ever blocking the window.
namespace speech {

class Speaker {
 public:
  // Connects within a second or two; throws std::runtime_error with the
  // reason when there is no service (or no module) to speak with.
  Speaker();
  ~Speaker();
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  void cancel();
  void say(const std::string& text);

 private:
  quiz_speech* speech_ = nullptr;
};

}  // namespace speech
