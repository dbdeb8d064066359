#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace contaparole {

// The valid letters: a-z and à è é ì ò ù as UTF-8.  A byte of a line is kept
// when it equals any byte of this text (33 distinct values); the test is made
// per byte, never per character.
inline constexpr std::string_view CARATTERI_VALIDI =
    "aeiouqrtpsdfghlzcvbnm\xC3\xA8\xC3\xB2\xC3\xA0\xC3\xB9\xC3\xAC\xC3\xA9kjwyx";

// Splits a byte stream into lines and reduces each line to its valid bytes as
// it goes, so a line costs memory only for the bytes it keeps.
// A line ends at LF, CR LF or a lone CR; a CR LF pair is one end even when a
// block boundary falls between them.  A last line without terminator still
// counts; a terminator at the very end adds no empty line.  The first byte 26
// ends the data.  Feed the blocks in order, then call Finish once.
class TLineFilter {
 public:
  TLineFilter();

  // Calls onWord(std::string_view) for every line completed inside the block.
  template <class OnWord>
  void Feed(const char* data, std::size_t size, OnWord&& onWord) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    const auto* const end = p + size;
    if (ended_) return;
    if (afterCr_ && p < end) {
      afterCr_ = false;
      if (*p == '\n') ++p;
    }
    while (p < end) {
      const unsigned char b = *p++;
      const Kind kind = kind_[b];
      if (kind == Kind::Kept) {
        word_.push_back(static_cast<char>(b));
        lineOpen_ = true;
      } else if (kind == Kind::Dropped) {
        lineOpen_ = true;
      } else if (b == '\n') {
        emit(onWord);
      } else if (b == '\r') {
        emit(onWord);
        if (p == end) {
          afterCr_ = true;
        } else if (*p == '\n') {
          ++p;
        }
      } else {  // byte 26
        if (lineOpen_) emit(onWord);
        ended_ = true;
        return;
      }
    }
  }

  // The end of the data: a last line without terminator becomes a word.
  template <class OnWord>
  void Finish(OnWord&& onWord) {
    if (lineOpen_ && !ended_) emit(onWord);
    ended_ = true;
  }

  // True once byte 26 or Finish has ended the data; later bytes are ignored.
  bool Ended() const { return ended_; }

 private:
  template <class OnWord>
  void emit(OnWord& onWord) {
    onWord(std::string_view(word_));
    word_.clear();
    lineOpen_ = false;
  }

  enum class Kind : unsigned char { Dropped, Kept, Special };
  std::array<Kind, 256> kind_{};
  std::string word_;
  bool lineOpen_ = false;
  bool afterCr_ = false;
  bool ended_ = false;
};

}  // namespace contaparole
