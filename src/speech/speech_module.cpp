#include "speech/speech_module.h"

#include <libspeechd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <variant>

namespace {

char* copy(const std::string& text) {
  char* out = static_cast<char*>(std::malloc(text.size() + 1));
  if (out != nullptr) std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

struct Cancel {};
struct Say {
  std::string text;
};
struct Stop {};
using Request = std::variant<Cancel, Say, Stop>;

// The requests, and the connection they go to, shared with the thread that
// sends them: should the service stop answering, that thread waits and the
// program does not (it is left behind at exit).
struct Channel {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<Request> queue;
  SPDConnection* connection = nullptr;
  bool done = false;

  void put(Request request) {
    {
      const std::lock_guard lock(mutex);
      if (std::holds_alternative<Cancel>(request)) queue.clear();  // nothing left to say
      queue.push_back(std::move(request));
    }
    ready.notify_all();
  }

  void run() {
    for (;;) {
      Request request;
      {
        std::unique_lock lock(mutex);
        ready.wait(lock, [this] { return !queue.empty(); });
        request = std::move(queue.front());
        queue.pop_front();
      }
      if (std::holds_alternative<Stop>(request)) break;
      if (std::holds_alternative<Cancel>(request)) {
        spd_cancel(connection);
      } else {
        // Text, not SSML: a prompt's "<" is read as written.
        spd_say(connection, SPD_TEXT, std::get<Say>(request).text.c_str());
      }
    }
    spd_close(connection);
    const std::lock_guard lock(mutex);
    done = true;
    ready.notify_all();
  }
};

}  // namespace

struct quiz_speech {
  std::shared_ptr<Channel> channel;
};

extern "C" {

quiz_speech* quiz_speech_open(int timeout_ms, char** error) {
  *error = nullptr;
  // libspeechd's connect and handshake have no time limit of their own.
  auto opening = std::make_shared<std::promise<std::pair<SPDConnection*, std::string>>>();
  auto opened = opening->get_future();
  std::thread([opening] {
    char* message = nullptr;
    SPDConnection* connection =
        spd_open2("quiz", "main", nullptr, SPD_MODE_THREADED, nullptr, 0, &message);
    std::string why = message != nullptr ? message : "speech-dispatcher did not answer";
    std::free(message);
    opening->set_value({connection, why});
  }).detach();
  if (opened.wait_for(std::chrono::milliseconds(timeout_ms)) != std::future_status::ready) {
    *error = copy("speech-dispatcher did not answer within " + std::to_string(timeout_ms) + " ms");
    return nullptr;
  }
  auto [connection, why] = opened.get();
  if (connection == nullptr) {
    // Its messages end in a line break.
    while (!why.empty() && (why.back() == '\n' || why.back() == '\r')) why.pop_back();
    *error = copy(why);
    return nullptr;
  }
  auto channel = std::make_shared<Channel>();
  channel->connection = connection;
  std::thread([channel] { channel->run(); }).detach();
  return new quiz_speech{channel};
}

void quiz_speech_cancel(quiz_speech* speech) {
  speech->channel->put(Cancel{});
}

void quiz_speech_say(quiz_speech* speech, const char* text) {
  speech->channel->put(Say{text});
}

void quiz_speech_close(quiz_speech* speech, int timeout_ms) {
  speech->channel->put(Stop{});
  {
    std::unique_lock lock(speech->channel->mutex);
    speech->channel->ready.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                                    [&] { return speech->channel->done; });
  }
  delete speech;
}

void quiz_speech_free_error(char* error) {
  std::free(error);
}

}  // extern "C"
