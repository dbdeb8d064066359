#pragma once

#include <QFontMetrics>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace contaparole {

// Measures UTF-8 texts in pixels as the sum of their characters' advances.
// Each character is asked of the font once and remembered, so a million texts
// cost milliseconds instead of seconds.
class TTextWidthMeter {
 public:
  explicit TTextWidthMeter(const QFont& font);
  int Width(std::string_view utf8);

 private:
  int advance(char32_t c);

  QFontMetrics metrics_;
  std::vector<int> basicPlane_;  // -1: not measured yet
  std::unordered_map<char32_t, int> otherPlanes_;
};

}  // namespace contaparole
