#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// Times as they are kept: ISO 8601 in UTC with microseconds and "Z"
// ("2026-12-15T09:30:00.123456Z"), which sorts as text in time order.
std::string iso_utc_micros(std::chrono::system_clock::time_point time);
std::optional<std::chrono::system_clock::time_point> parse_iso_utc(std::string_view text);

// The same to the second, as the export shows it ("2026-12-15T09:30:00Z").
std::string iso_utc_seconds(std::chrono::system_clock::time_point time);
