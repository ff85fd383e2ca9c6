#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// While the window is open, sends what the spool holds for the recorder's
// target in the background (send), trying again after each failure (waits
// drawn by backoff_wait, at most a minute), until
// the spool holds nothing for it (spooled, the count waiting, is 0).
// Destroying it stops it (a send under way finishes first: the store
// bounds it in time).
class SpoolResend {
 public:
  SpoolResend(std::function<void()> send, std::function<int()> spooled);
  ~SpoolResend();
  SpoolResend(const SpoolResend&) = delete;
  SpoolResend& operator=(const SpoolResend&) = delete;

  // Everything the spool held for the target has reached its store.
  bool done() const { return done_; }
  int tries() const { return tries_; }

 private:
  void run();

  std::function<void()> send_;
  std::function<int()> spooled_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::atomic<bool> done_ = false;
  std::atomic<int> tries_ = 0;
  std::thread thread_;
};
