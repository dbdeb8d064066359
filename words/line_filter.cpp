#include "line_filter.h"

#include <cstring>

namespace contaparole {

TLineFilter::TLineFilter() {
  for (const char c : CARATTERI_VALIDI) {
    const auto b = static_cast<unsigned char>(c);
    class_[b] = b >= 0x80 ? kKept | kHigh : kKept;
  }
  for (const int c : {13, 26}) class_[c] = kSpecial;
}

// The words of the last block have been handed on: the open line moves to
// the front of the buffer.
void TLineFilter::dropHandedWords() {
  if (words_ == 0) return;
  std::memmove(buffer_.data(), buffer_.data() + lineBegin_, lineEnd_ - lineBegin_);
  lineEnd_ -= lineBegin_;
  lineBegin_ = 0;
  words_ = 0;
}

void TLineFilter::emit(std::size_t end) {
  ends_[words_++] = end | (lineHigh_ ? kHighFlag : 0);
  lineBegin_ = end;
  lineHigh_ = false;
  lineOpen_ = false;
}

// The rules byte by byte, for a line that holds a CR or byte 26: from p up to
// and including the LF at `stop` (when stop < end).  Returns where to go on.
const unsigned char* TLineFilter::slowLine(const unsigned char* p, const unsigned char* stop,
                                           const unsigned char* end, std::size_t& w) {
  char* const out = buffer_.data();
  while (p < stop) {
    const unsigned char b = *p++;
    const unsigned char c = class_[b];
    if (!(c & kSpecial)) {
      out[w] = static_cast<char>(b);
      w += c & kKept;
      lineHigh_ |= (c & kHigh) != 0;
      lineOpen_ = true;
    } else if (b == '\r') {
      emit(w);
      if (p == end) {
        afterCr_ = true;
        return end;
      }
      if (*p == '\n') return p + 1;  // p == stop: CR LF is one end
    } else {  // byte 26
      if (lineOpen_) emit(w);
      ended_ = true;
      return end;
    }
  }
  if (stop == end) return end;
  emit(w);
  return stop + 1;
}

void TLineFilter::FeedBlock(const char* data, std::size_t size) {
  dropHandedWords();
  if (ended_ || size == 0) return;
  // Every line end takes a byte of the block; every kept byte takes one.
  if (buffer_.size() < lineEnd_ + size + 8) buffer_.resize(lineEnd_ + size + 8);
  if (ends_.size() < size) ends_.resize(size);

  const auto* p = reinterpret_cast<const unsigned char*>(data);
  const auto* const end = p + size;
  if (afterCr_) {
    afterCr_ = false;
    if (*p == '\n') ++p;
  }
  char* const out = buffer_.data();
  std::size_t w = lineEnd_;
  while (p < end) {
    const auto* const lf = static_cast<const unsigned char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    const unsigned char* const stop = lf ? lf : end;
    // A CR right before the LF is part of the line end, not of the line.
    const unsigned char* const body = lf && lf > p && lf[-1] == '\r' ? lf - 1 : stop;
    // Every byte is written; only a kept one moves the end on.
    const std::size_t lineStart = w;
    unsigned char seen = 0;
    for (const unsigned char* q = p; q < body; ++q) {
      const unsigned char c = class_[*q];
      out[w] = static_cast<char>(*q);
      w += c & kKept;
      seen |= c;
    }
    if (seen & kSpecial) {
      w = lineStart;
      p = slowLine(p, stop, end, w);
      if (ended_) break;
      continue;
    }
    lineHigh_ |= (seen & kHigh) != 0;
    if (!lf) {
      lineOpen_ |= stop > p;
      break;
    }
    emit(w);
    p = lf + 1;
  }
  lineEnd_ = w;
}

void TLineFilter::FinishBlock() {
  dropHandedWords();
  if (lineOpen_ && !ended_) emit(lineEnd_);
  ended_ = true;
}

}  // namespace contaparole
