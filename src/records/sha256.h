#pragma once

#include <string>
#include <string_view>

// SHA-256 of the bytes, as lower-case hex (libcrypto).
std::string sha256_hex(std::string_view bytes);
