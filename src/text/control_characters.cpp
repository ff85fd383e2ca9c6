/*
 * Rewrites text so that control characters and malformed bytes appear as printable escapes, or
 * only tests for them. escape_controls walks the text one UTF-8 sequence at a time, and
 * escape_listing_cell makes a second pass over its output for the direction characters.
 */
#include "text/control_characters.h"

#include <cstdio>

#include "text/utf8.h"

namespace {

std::string hex_escape(const char* format, unsigned value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

}  // namespace

std::string one_line(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) out += c == '\n' ? ' ' : c;
  return out;
}

std::string escape_controls(std::string_view text, bool keep_line_breaks) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const std::size_t length = utf8_sequence_length(text, i);
    if (length == 0) {
      // Only one byte is skipped, so a valid character right after a broken one survives: the
      // bytes C3 41 become \xc3 followed by A.
      out += hex_escape("\\x%02x", byte);
      ++i;
    } else if (length == 1) {
      const bool line_break = byte == '\n' || byte == '\t';
      // A carriage return is escaped even when line breaks are kept. DEL needs its own test
      // because it lies above the range below 0x20.
      if ((byte < 0x20 && !(keep_line_breaks && line_break)) || byte == 0x7F) {
        out += hex_escape("\\x%02x", byte);
      } else {
        out += static_cast<char>(byte);
      }
      ++i;
    } else if (byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
      out += hex_escape("\\u%04x", static_cast<unsigned char>(text[i + 1]));  // C1
      i += 2;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

std::string escape_listing_cell(std::string_view text) {
  // Escaping first leaves valid UTF-8, so an E2 found below starts a whole three-byte character.
  const std::string escaped = escape_controls(text, false);
  std::string out;
  out.reserve(escaped.size());
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    if (i + 2 < escaped.size() && escaped[i] == '\xE2') {
      const auto second = static_cast<unsigned char>(escaped[i + 1]);
      const auto third = static_cast<unsigned char>(escaped[i + 2]);
      const bool override_or_embedding = second == 0x80 && third >= 0xAA && third <= 0xAE;
      const bool isolate = second == 0x81 && third >= 0xA6 && third <= 0xA9;
      if (override_or_embedding || isolate) {
        // Puts the code point together from the low six bits of each byte: E2 80 AE gives 0x2000 +
        // 0 + 0x2E = 202e, and E2 81 A6 gives 0x2000 + 0x40 + 0x26 = 2066.
        out += hex_escape("\\u%04x", 0x2000u + ((second & 0x3Fu) << 6) + (third & 0x3Fu));
        // Two here and one from the loop step over the three bytes.
        i += 2;
        continue;
      }
    }
    out += escaped[i];
  }
  return out;
}

bool has_control_or_line_break(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) return true;
    if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
      return true;
    }
    // U+2028 and U+2029: E2 80 A8 and E2 80 A9.
    if (text.substr(i, 2) == "\xE2\x80" && i + 2 < text.size() &&
        (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
      return true;
    }
  }
  return false;
}
