/*
 * Runs posted writes one at a time on a single thread, which sleeps until there is work or a stop.
 */
#include "desk/journal_writer.h"

JournalWriter::JournalWriter() : thread_([this] { run(); }) {}

JournalWriter::~JournalWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void JournalWriter::post(std::function<void()> write) {
  {
    std::lock_guard lock(mutex_);
    writes_.push_back(std::move(write));
  }
  wake_.notify_all();
}

void JournalWriter::run() {
  for (;;) {
    std::function<void()> next;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !writes_.empty(); });
      if (writes_.empty()) return;  // stopping, with nothing left to write
      next = std::move(writes_.front());
      writes_.pop_front();
    }
    // Called with the mutex released, so a slow write does not hold up post().
    next();
  }
}
