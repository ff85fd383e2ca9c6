#pragma once

#include <string>

// The percentage as the result screen, the record and the certificate show
// it: score / count * 100 rounded to 2 places, written as the shortest
// decimal that reads back as the same double, with at least one digit after
// the point, then "%": 3.33%, 10.0%, 100.0%.
std::string format_percent(int score, int count);
