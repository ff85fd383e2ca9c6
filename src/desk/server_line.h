#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "records_module/records_client.h"

// The desk's calls to the exam server, made off the event loop by one
// thread of their own, one at a time and in the order posted: a server
// slow to answer never freezes the window. What a call brings back is run
// on the event loop, through run_replies.
class ServerLine {
 public:
  using Reply = records::ExamServer::Reply;
  using Outcome = records::ExamServer::Outcome;

  // Throws records::Refused for a target that is no PostgreSQL server's.
  explicit ServerLine(const std::string& target);
  // Finishes the call under way; work not begun is dropped (what must
  // arrive is in the sitting's journal).
  ~ServerLine();
  ServerLine(const ServerLine&) = delete;
  ServerLine& operator=(const ServerLine&) = delete;

  // Work for the line's thread, after the work posted before it.
  void post(std::function<void(ServerLine& line)> work);
  // From the line's thread: to be run on the event loop.
  void reply(std::function<void()> on_loop);
  // On the event loop: runs the replies that came.
  void run_replies();

  // On the line's thread. One call, once.
  Reply call(const std::string& function, const nlohmann::json& arguments);
  // A call that must arrive: tried again (after 1 s, doubling to 10 s) for
  // as long as the server cannot be reached; nothing once the line stops.
  // reachable is told (on the event loop) when the server stops answering
  // and when it answers again.
  std::optional<Reply> deliver(const std::string& function, const nlohmann::json& arguments);
  void on_reachable(std::function<void(bool reachable)> told) { told_reachable_ = std::move(told); }

 private:
  void run();
  void tell_reachable(bool reachable);

  records::ExamServer server_;
  std::mt19937_64 random_{std::random_device{}()};  // the line's thread alone draws
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void(ServerLine&)>> work_;
  std::vector<std::function<void()>> replies_;
  bool stopping_ = false;
  bool reachable_ = true;
  std::function<void(bool)> told_reachable_;
  std::thread thread_;
};
