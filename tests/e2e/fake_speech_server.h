#pragma once
// speech-dispatcher as the program's speech library sees it: SSIP, its
// documented text protocol (commands and replies in CRLF lines; a message
// sent after SPEAK as lines ending in a line holding only ".", a leading dot
// doubled), on a Unix socket that SPEECHD_ADDRESS names. It records, in
// order, each message spoken and each CANCEL. A silent one accepts and never
// answers, as a hung service would.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

class FakeSpeechServer {
 public:
  static constexpr const char* kCancel = "<CANCEL>";

  FakeSpeechServer(std::string path, bool silent = false)
      : path_(std::move(path)), silent_(silent) {
    ::unlink(path_.c_str());
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 4) != 0) {
      throw std::runtime_error("cannot listen on " + path_);
    }
    thread_ = std::thread([this] { serve(); });
  }
  ~FakeSpeechServer() {
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    {
      const std::lock_guard lock(mutex_);
      for (const int fd : clients_) ::shutdown(fd, SHUT_RDWR);
    }
    thread_.join();
    ::unlink(path_.c_str());
  }

  std::string address() const { return "unix_socket:" + path_; }

  // Everything recorded so far.
  std::vector<std::string> heard() {
    const std::lock_guard lock(mutex_);
    return heard_;
  }
  // Waits until text has been heard at or after index from; returns what was
  // heard from there to it, inclusive (empty when it never came).
  std::vector<std::string> until(const std::string& text, std::size_t from,
                                 std::chrono::seconds wait = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    std::vector<std::string> found;
    changed_.wait_for(lock, wait, [&] {
      for (std::size_t i = from; i < heard_.size(); ++i) {
        if (heard_[i] == text) {
          found.assign(heard_.begin() + static_cast<long>(from),
                       heard_.begin() + static_cast<long>(i) + 1);
          return true;
        }
      }
      return false;
    });
    return found;
  }

 private:
  void serve() {
    for (;;) {
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) break;
      {
        const std::lock_guard lock(mutex_);
        clients_.push_back(client);
      }
      talk(client);  // one client at a time: the program opens one connection
      ::close(client);
    }
  }

  void reply(int fd, const std::string& text) {
    const std::string line = text + "\r\n";
    if (!silent_) static_cast<void>(::write(fd, line.data(), line.size()));
  }

  void record(std::string text) {
    {
      const std::lock_guard lock(mutex_);
      heard_.push_back(std::move(text));
    }
    changed_.notify_all();
  }

  void talk(int fd) {
    std::string buffer, message;
    bool receiving = false;
    char chunk[4096];
    for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) {
      buffer.append(chunk, static_cast<std::size_t>(n));
      for (std::size_t end; (end = buffer.find("\r\n")) != std::string::npos;) {
        std::string line = buffer.substr(0, end);
        buffer.erase(0, end + 2);
        if (receiving) {
          if (line == ".") {
            receiving = false;
            record(message);
            reply(fd, "225-" + std::to_string(++messages_));
            reply(fd, "225 OK MESSAGE QUEUED");
            continue;
          }
          if (line.starts_with("..")) line.erase(0, 1);
          message += (message.empty() ? "" : "\n") + line;
          continue;
        }
        std::string command = line.substr(0, line.find(' '));
        for (auto& c : command) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (command == "SPEAK") {
          receiving = true;
          message.clear();
          reply(fd, "230 OK RECEIVING DATA");
        } else if (command == "CANCEL") {
          record(kCancel);
          reply(fd, "210 OK CANCELED");
        } else if (command == "QUIT") {
          reply(fd, "231 HAPPY HACKING");
          return;
        } else if (command == "SET") {
          reply(fd, "203 OK SET");
        } else {
          reply(fd, "300 ERR UNKNOWN COMMAND");
        }
      }
    }
  }

  std::string path_;
  bool silent_;
  int listener_ = -1;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> heard_;
  std::vector<int> clients_;
  int messages_ = 0;
  std::thread thread_;
};
