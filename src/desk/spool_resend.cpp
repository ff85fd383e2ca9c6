/*
 * A thread of its own alternates a wait with a send until the spool's count is 0 or the destructor
 * cuts the wait short.
 */
#include "desk/spool_resend.h"

#include <random>

#include "desk/backoff.h"

namespace {

constexpr std::chrono::milliseconds kLongestWait(60000);

}  // namespace

SpoolResend::SpoolResend(std::function<void()> send, std::function<int()> spooled)
    : send_(std::move(send)), spooled_(std::move(spooled)), thread_([this] { run(); }) {}

SpoolResend::~SpoolResend() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void SpoolResend::run() {
  std::mt19937_64 random{std::random_device{}()};
  for (int tried = 0;; ++tried) {
    {
      std::unique_lock lock(mutex_);
      if (wake_.wait_for(lock, backoff_wait(tried, kLongestWait, random),
                         [this] { return stopping_; }))
        return;
    }
    ++tries_;
    send_();
    // send_ returns nothing, so the count decides; anything but 0 goes round again with tried one
    // higher.
    if (spooled_() == 0) {
      done_ = true;
      return;
    }
  }
}
