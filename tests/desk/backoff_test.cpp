// The waits between tries of a send the server or the store did not take:
// full jitter under a ceiling that doubles from 1 s, to a minute for a
// spooled result and to 10 s for a sitting's call to the exam server.
#include "desk/backoff.h"

#include <gtest/gtest.h>

namespace {

TEST(Backoff, WaitsAreSpreadUnderACeilingThatDoublesToItsLongest) {
  std::mt19937_64 random(2027);
  for (const long long longest : {60000LL, 10000LL}) {
    for (int tried = 0; tried <= 12; ++tried) {
      const long long ceiling = std::min(longest, 1000LL << tried);
      long long shortest = ceiling, most = 0;
      for (int draw = 0; draw < 400; ++draw) {
        const long long wait =
            backoff_wait(tried, std::chrono::milliseconds(longest), random).count();
        shortest = std::min(shortest, wait);
        most = std::max(most, wait);
      }
      EXPECT_GE(shortest, 0) << tried;
      EXPECT_LE(most, ceiling) << tried;
      // Spread over the whole range, not bunched: desks do not come back together.
      EXPECT_LT(shortest, ceiling / 10) << tried;
      EXPECT_GT(most, ceiling * 9 / 10) << tried;
    }
    EXPECT_LE(backoff_wait(1000, std::chrono::milliseconds(longest), random).count(), longest);
  }
}

}  // namespace
