#pragma once

#include <chrono>
#include <random>

// The wait before try number `tried` (from 0) after a failed send:
// exponential backoff with full jitter, drawn evenly between nothing and
// 1 s doubled per try, at most `longest`. A room of desks that lost the
// server all at once come back spread out, not all at once again.
std::chrono::milliseconds backoff_wait(int tried, std::chrono::milliseconds longest,
                                       std::mt19937_64& random);
