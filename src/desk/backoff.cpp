/*
 * Turns a try count into a random wait under a capped ceiling.
 */
#include "desk/backoff.h"

#include <algorithm>

std::chrono::milliseconds backoff_wait(int tried, std::chrono::milliseconds longest,
                                       std::mt19937_64& random) {
  constexpr std::chrono::milliseconds kFirstWait(1000);
  // Bounds the shift for negative or huge counts; 3 tries give a ceiling of 8000 ms, unless
  // longest is smaller.
  const int doublings = std::clamp(tried, 0, 16);
  const std::chrono::milliseconds ceiling =
      std::min<std::chrono::milliseconds>(longest, kFirstWait * (1LL << doublings));
  std::uniform_int_distribution<long long> drawn(0, ceiling.count());
  return std::chrono::milliseconds(drawn(random));
}
