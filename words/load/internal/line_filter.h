#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "kernels/filter_kernels.h"
#include "placed_word.h"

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
// ends the data.  Feed the blocks in order, then call FinishBlock once.
//
// The work is done by the kernels of the CPU tier in use (filter_*.cpp):
// with AVX-512, whole lines 64 bytes at a time and words hashed eight at a
// time; elsewhere lines split at their LFs, runs of a-z copied 16 or 32
// bytes at a time.  The words of a block lie one after the other in one
// buffer, so handing them on costs no allocation.
// Costs: O(bytes) per block; memory: the open line, the block's kept bytes
// and 8 bytes per byte of the largest block fed for its line ends (28 when
// hashing: its place in a list, with its hash), taken as words come.
class TLineFilter {
 public:
  // With `hashing`, every word completed is hashed (HashText) and listed as
  // well, while its bytes are at hand.
  explicit TLineFilter(bool hashing = false);

  // Filters a block.  Afterwards WordCount and Word tell the lines it
  // completed, until the next FeedBlock or FinishBlock.
  void FeedBlock(const char* data, std::size_t size);
  // The end of the data: a last line without terminator becomes a word.
  void FinishBlock();
  std::size_t WordCount() const { return core_.words; }
  std::string_view Word(std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : core_.ends[i - 1] & TFilterCore::kEndMask;
    return {buffer_.data() + begin, (core_.ends[i] & TFilterCore::kEndMask) - begin};
  }
  // False when word i is plain ASCII; true when it holds a byte >= 0x80 and
  // so may need repair.  At least 8 bytes after every word, and 16 from its
  // start, may be read.
  bool HasHighBytes(std::size_t i) const { return (core_.ends[i] & TFilterCore::kHighFlag) != 0; }
  // Whether word i is not well-formed UTF-8 (then it needs repair).
  bool IsMalformed(std::size_t i) const;
  // Whether the filter hashed the words of this block and listed them.  It
  // does when it hashes, unless the words take 4 GiB or more (one line as
  // long), which their places in the list cannot tell.
  bool Hashed() const { return hashed_; }
  // When Hashed, the well-formed UTF-8 words, placed in WordBytes with their
  // hashes, in order; and the malformed ones, by index.  16 bytes may be read
  // from the start of each word, and 8 past its end.
  const TPlacedWord* PlacedWords() const { return placed_.get(); }
  std::size_t PlacedCount() const { return lists_.listed; }
  const char* WordBytes() const { return buffer_.data(); }
  const std::uint32_t* MalformedWords() const { return malformed_.get(); }
  std::size_t MalformedCount() const { return lists_.malformedCount; }

  // Calls onWord(std::string_view) for every line completed inside the block.
  template <class OnWord>
  void Feed(const char* data, std::size_t size, OnWord&& onWord) {
    FeedBlock(data, size);
    for (std::size_t i = 0; i < WordCount(); ++i) onWord(Word(i));
  }
  template <class OnWord>
  void Finish(OnWord&& onWord) {
    FinishBlock();
    for (std::size_t i = 0; i < WordCount(); ++i) onWord(Word(i));
  }

  // True once byte 26 or FinishBlock has ended the data; later bytes are
  // ignored.
  bool Ended() const { return core_.ended; }
  // Whether a line has begun and not ended: a byte of it has been fed, or a
  // CR ended the last one and an LF that belongs to it may come next.
  bool LineOpen() const { return core_.lineOpen; }

  // Room for blocks of up to `blockSize` bytes after an open line of up to
  // kOpenLineRoom, so that feeding them allocates nothing more.
  void Reserve(std::size_t blockSize);
  static constexpr std::size_t kOpenLineRoom = 4096;

  // Starts afresh on a block that follows a line end, with no word yet (it
  // keeps its hashing and its room).
  void StartAfterLineEnd();

 private:
  void dropHandedWords();
  void forgetWords() {
    hashed_ = false;
    core_.words = 0;
    lists_.listed = lists_.malformedCount = 0;
  }
  // Room for n ends; the ends kept so far are lost.
  void roomForEnds(std::size_t n);
  void roomForLists(std::size_t n);
  void hashWords();

  const TFilterKernels& kernels_;
  std::array<unsigned char, 256> classes_{};
  std::vector<char> buffer_;  // the words, then the open line
  // Where each word ends, | kHighFlag: room for a word per byte of a block,
  // left uninitialised, so that its pages are taken only as words come.
  std::unique_ptr<std::uint64_t[]> ends_;
  std::size_t endsRoom_ = 0;
  TFilterCore core_;
  bool hashing_ = false;
  bool hashed_ = false;
  // When hashed: room for every word of the block, uninitialised too.
  std::unique_ptr<TPlacedWord[]> placed_;
  std::unique_ptr<std::uint32_t[]> malformed_;
  std::size_t listsRoom_ = 0;
  THashLists lists_{};
};

}  // namespace contaparole
