#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Writes to a sitting's journal off the event loop, in the order posted, on
// a thread of its own: never queued behind a call to a server that does not
// answer. Whatever was posted is written before it goes, so a window closed
// mid-exam leaves every answer given in the journal.
class JournalWriter {
 public:
  JournalWriter();
  ~JournalWriter();  // writes what is still to be written, then stops
  JournalWriter(const JournalWriter&) = delete;
  JournalWriter& operator=(const JournalWriter&) = delete;

  void post(std::function<void()> write);

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> writes_;
  bool stopping_ = false;
  std::thread thread_;
};
