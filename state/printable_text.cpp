/*
 * Rewrites control characters as visible escapes, byte by byte, and copies the rest.
 */
#include "state/printable_text.h"

#include <cstdio>

namespace {
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7f;

std::string HexEscape(unsigned char c) {
  // Room for four characters and the terminating null.
  char escape[5];
  snprintf(escape, sizeof escape, "\\x%02x", c);
  return escape;
}
}  // namespace

std::string PrintableText(std::string_view text) {
  std::string shown;
  for (const char character : text) {
    // Unsigned, so bytes from 0x80 up, as in UTF-8 text, are copied rather than compared as
    // negative.
    const unsigned char c = static_cast<unsigned char>(character);
    if (c == '\n') {
      shown += "\\n";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (c < kFirstPrintable || c == kDelete) {
      shown += HexEscape(c);
    } else {
      shown += character;
    }
  }
  return shown;
}
