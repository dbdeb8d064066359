#include "line_filter.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace contaparole {

namespace {

// A bit for each of the 16 bytes at p that is not one of a-z.  SSE2, which
// every x86-64 has; elsewhere byte by byte.
unsigned notLowercase16(const unsigned char* p) {
#if defined(__SSE2__)
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  // a-z moved to -128..-103: one signed comparison finds everything else.
  const __m128i moved = _mm_add_epi8(bytes, _mm_set1_epi8(static_cast<char>(0x80 - 'a')));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(moved, _mm_set1_epi8(-128 + 25))));
#else
  unsigned bits = 0;
  for (int i = 0; i < 16; ++i) bits |= static_cast<unsigned>(p[i] < 'a' || p[i] > 'z') << i;
  return bits;
#endif
}

}  // namespace

TLineFilter::TLineFilter(THash hash) : hash_(hash) {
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

void TLineFilter::hashWords() {
  if (!hash_) return;
  if (hashes_.size() < words_) hashes_.resize(std::max(words_, 2 * hashes_.size()));
  for (std::size_t i = 0; i < words_; ++i) hashes_[i] = hash_(Word(i), true);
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
  // Every line end takes a byte of the block; every kept byte takes one; a
  // copy of 16 bytes may write 16 past the last.
  if (buffer_.size() < lineEnd_ + size + 16) buffer_.resize(lineEnd_ + size + 16);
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
    // Runs of plain lowercase letters, the bulk of a word file, are copied
    // 16 bytes at a time.  Every other byte is written; only a kept one
    // moves the end on.
    const std::size_t lineStart = w;
    unsigned char seen = 0;
    const unsigned char* q = p;
    while (body - q >= 16) {
      const unsigned notLower = notLowercase16(q);
      if (notLower != 0) break;
      std::memcpy(out + w, q, 16);
      w += 16;
      q += 16;
    }
    // A shorter rest is tested 16 bytes at a time too, as long as those lie
    // inside the block; the bytes past the line are written but not kept.
    if (q < body && body - q < 16 && end - q >= 16) {
      const std::size_t rest = static_cast<std::size_t>(body - q);
      if ((notLowercase16(q) & ((1u << rest) - 1)) == 0) {
        std::memcpy(out + w, q, 16);
        w += rest;
        q = body;
      }
    }
    for (; q < body; ++q) {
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
  hashWords();
}

void TLineFilter::FinishBlock() {
  dropHandedWords();
  if (lineOpen_ && !ended_) emit(lineEnd_);
  ended_ = true;
  hashWords();
}

}  // namespace contaparole
