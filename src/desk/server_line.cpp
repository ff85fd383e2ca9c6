#include "desk/server_line.h"

#include <chrono>

#include "desk/backoff.h"
#include "text/error_line.h"

ServerLine::ServerLine(const std::string& target) : server_(target), thread_([this] { run(); }) {}

ServerLine::~ServerLine() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    work_.clear();
  }
  wake_.notify_all();
  thread_.join();
}

void ServerLine::post(std::function<void(ServerLine&)> work) {
  {
    std::lock_guard lock(mutex_);
    work_.push_back(std::move(work));
  }
  wake_.notify_all();
}

void ServerLine::reply(std::function<void()> on_loop) {
  std::lock_guard lock(mutex_);
  replies_.push_back(std::move(on_loop));
}

void ServerLine::run_replies() {
  std::vector<std::function<void()>> came;
  {
    std::lock_guard lock(mutex_);
    came.swap(replies_);
  }
  for (auto& on_loop : came) on_loop();
}

void ServerLine::run() {
  for (;;) {
    std::function<void(ServerLine&)> next;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !work_.empty(); });
      if (stopping_) return;
      next = std::move(work_.front());
      work_.pop_front();
    }
    try {
      next(*this);
    } catch (const std::exception& e) {
      // A server that can never work (a role without its grants): said,
      // and what was to be sent stays in the journal.
      print_error(std::string("warning: the exam server: ") + e.what());
    }
    // A connection is held for the work at hand only: a room of desks
    // waiting between choices holds none of the server's.
    bool idle = false;
    {
      std::lock_guard lock(mutex_);
      idle = work_.empty();
    }
    if (idle) server_.hang_up();
  }
}

ServerLine::Reply ServerLine::call(const std::string& function, const nlohmann::json& arguments) {
  Reply reply = server_.call(function, arguments);
  tell_reachable(reply.outcome != Outcome::kUnreachable);
  return reply;
}

std::optional<ServerLine::Reply> ServerLine::deliver(const std::string& function,
                                                     const nlohmann::json& arguments) {
  // At most 10 s apart: a candidate waits for nothing the server has, but a
  // room that lost the server together comes back spread out.
  for (int tried = 0;; ++tried) {
    Reply reply = call(function, arguments);
    if (reply.outcome != Outcome::kUnreachable) return reply;
    const auto wait = backoff_wait(tried, std::chrono::seconds(10), random_);
    std::unique_lock lock(mutex_);
    if (wake_.wait_for(lock, wait, [this] { return stopping_; })) return std::nullopt;
  }
}

void ServerLine::tell_reachable(bool reachable) {
  if (reachable == reachable_) return;
  reachable_ = reachable;
  if (told_reachable_) reply([this, reachable] { told_reachable_(reachable); });
}
