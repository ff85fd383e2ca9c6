// The waits between tries of a spooled result: full jitter under a ceiling
// that doubles from 1 s to 60 s.
#include "desk/spool_resend.h"

#include <gtest/gtest.h>

namespace {

TEST(SpoolResend, WaitsAreSpreadUnderACeilingThatDoublesToAMinute) {
  std::mt19937_64 random(2027);
  for (int tried = 0; tried <= 12; ++tried) {
    const long long ceiling = std::min(60000LL, 1000LL << tried);
    long long shortest = ceiling, longest = 0;
    for (int draw = 0; draw < 400; ++draw) {
      const long long wait = backoff_wait(tried, random).count();
      shortest = std::min(shortest, wait);
      longest = std::max(longest, wait);
    }
    EXPECT_GE(shortest, 0) << tried;
    EXPECT_LE(longest, ceiling) << tried;
    // Spread over the whole range, not bunched: desks do not come back together.
    EXPECT_LT(shortest, ceiling / 10) << tried;
    EXPECT_GT(longest, ceiling * 9 / 10) << tried;
  }
  EXPECT_LE(backoff_wait(1000, random).count(), 60000);
}

}  // namespace
