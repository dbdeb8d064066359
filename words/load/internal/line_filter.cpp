#include "line_filter.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "text_repair.h"

namespace contaparole {

TLineFilter::TLineFilter(bool hashing) : kernels_(FilterKernels(CpuTier())), hashing_(hashing) {
  for (const char c : CARATTERI_VALIDI) {
    const auto b = static_cast<unsigned char>(c);
    classes_[b] = b >= 0x80 ? TFilterCore::kKept | TFilterCore::kHigh : TFilterCore::kKept;
  }
  for (const int c : {13, 26}) classes_[c] = TFilterCore::kSpecial;
  core_.classes = classes_.data();
  core_.ends = nullptr;
}

bool TLineFilter::IsMalformed(std::size_t i) const { return HasHighBytes(i) && !IsWellFormedUtf8(Word(i)); }

// The words of the last block have been handed on: the open line moves to
// the front of the buffer.
void TLineFilter::dropHandedWords() {
  if (core_.words > 0) {
    std::memmove(buffer_.data(), buffer_.data() + core_.lineBegin, core_.lineEnd - core_.lineBegin);
    core_.lineEnd -= core_.lineBegin;
    core_.lineBegin = 0;
  }
  forgetWords();
}

void TLineFilter::roomForEnds(std::size_t n) {
  if (endsRoom_ >= n) return;
  ends_.reset(new std::uint64_t[n]);
  endsRoom_ = n;
  core_.ends = ends_.get();
}

// Both lists or neither: a failed allocation leaves the room as it was.
void TLineFilter::roomForLists(std::size_t n) {
  std::unique_ptr<TPlacedWord[]> placed(new TPlacedWord[n]);
  std::unique_ptr<std::uint32_t[]> malformed(new std::uint32_t[n]);
  placed_ = std::move(placed);
  malformed_ = std::move(malformed);
  listsRoom_ = n;
  lists_.placed = placed_.get();
  lists_.malformed = malformed_.get();
}

void TLineFilter::hashWords() {
  // A list places a word in 32 bits.
  if (!hashing_ || core_.lineBegin > UINT32_MAX) return;
  if (listsRoom_ < core_.words) roomForLists(std::max(core_.words, 2 * listsRoom_));
  assert(!hashed_ && lists_.listed == 0 && lists_.malformedCount == 0 && "the lists went with the last words");
  hashed_ = true;
  kernels_.hash(buffer_.data(), ends_.get(), core_.words, lists_);
}

void TLineFilter::FeedBlock(const char* data, std::size_t size) {
  dropHandedWords();
  if (core_.ended || size == 0) {
    hashWords();  // no words, all listed
    return;
  }
  // Every line end takes a byte of the block; every kept byte takes one; a
  // copy of 32 bytes may write 32 past the last, a compress 64.
  if (buffer_.size() < core_.lineEnd + size + 64) buffer_.resize(core_.lineEnd + size + 64);
  roomForEnds(size);
  core_.out = buffer_.data();
  const auto* const p = reinterpret_cast<const unsigned char*>(data);
  kernels_.feed(core_, p, p + size);
  hashWords();
}

void TLineFilter::Reserve(std::size_t blockSize) {
  if (buffer_.size() < kOpenLineRoom + blockSize + 64) buffer_.resize(kOpenLineRoom + blockSize + 64);
  roomForEnds(blockSize);
  // Address space only: the lists take pages as words come.
  if (hashing_ && listsRoom_ < blockSize) roomForLists(blockSize);
}

void TLineFilter::StartAfterLineEnd() {
  roomForEnds(1);  // FinishBlock may end the open line next
  forgetWords();
  core_.lineBegin = core_.lineEnd = 0;
  core_.lineHigh = core_.lineOpen = core_.afterCr = core_.ended = false;
}

void TLineFilter::FinishBlock() {
  dropHandedWords();
  roomForEnds(1);
  if (core_.lineOpen && !core_.ended) {
    core_.ends[core_.words++] = core_.lineEnd | (core_.lineHigh ? TFilterCore::kHighFlag : 0);
    core_.lineBegin = core_.lineEnd;
    core_.lineHigh = core_.lineOpen = false;
  }
  core_.ended = true;
  if (buffer_.size() < core_.lineEnd + 64) buffer_.resize(core_.lineEnd + 64);  // room to read past the words
  hashWords();
}

}  // namespace contaparole
