/*
 * Repairs or checks UTF-8 in one left-to-right walk, where each utf8::Decode step tells how far to
 * advance.
 */
#include "text_repair.h"

#include <algorithm>

#include "utf8.h"

namespace contaparole {

namespace {
bool isAscii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}
}  // namespace

std::string RepairUtf8(std::string_view bytes) {
  if (isAscii(bytes)) return std::string(bytes);
  std::string text;
  // Enough for the whole result: each '?' stands for at least one input byte.
  text.reserve(bytes.size());
  bool inMalformed = false;
  for (std::size_t at = 0; at < bytes.size();) {
    const utf8::Step step = utf8::Decode(bytes, at);
    // A truncated step reaches to the end of the input, so nothing after it is lost.
    if (step.kind == utf8::Step::Truncated) break;
    if (step.kind == utf8::Step::Character) {
      text.append(bytes.substr(at, step.length));
      inMalformed = false;
    } else if (!inMalformed) {
      text.push_back('?');
      inMalformed = true;
    }
    at += step.length;
  }
  return text;
}

bool IsWellFormedUtf8(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const utf8::Step step = utf8::Decode(bytes, at);
    // Fails on a cut-off last character too, not just on malformed bytes.
    if (step.kind != utf8::Step::Character) return false;
    at += step.length;
  }
  return true;
}

}  // namespace contaparole
