#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
// ends the data.  Feed the blocks in order, then call Finish once.
//
// Where the CPU has AVX-512 (F, BW, DQ, VL, VBMI2, VPOPCNTDQ), a block is
// taken 64 bytes at a time for as long as its bytes hold no lone CR and no
// byte 26: one compress keeps the valid bytes, and a second one, of those
// bytes with the LFs, gives the word ends, eight at a time; a hashing filter
// then hashes and checks its words eight at a time.
// Elsewhere a block is split at its LFs with memchr; runs of a-z are copied
// 16 bytes at a time (SSE2), the other bytes through a byte table without a
// branch per byte, and only a line that holds a CR or byte 26 goes through
// the byte-by-byte rules.  The words of a block lie one after the other in
// one buffer, so handing them on costs no allocation.
// Costs: O(bytes) per block; memory: the open line, the block's kept bytes
// and 8 bytes per line end in the largest block fed (24 when hashing: its
// place in a list, with its hash).
class TLineFilter {
 public:
  // With `hashing`, every word completed is hashed (HashText) as well, while
  // its bytes are at hand, so that whichever thread filters does that work
  // too.
  explicit TLineFilter(bool hashing = false);

  // Filters a block.  Afterwards WordCount and Word tell the lines it
  // completed, until the next FeedBlock or FinishBlock.
  void FeedBlock(const char* data, std::size_t size);
  // The end of the data: a last line without terminator becomes a word.
  void FinishBlock();
  std::size_t WordCount() const { return words_; }
  std::string_view Word(std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : ends_[i - 1] & kEndMask;
    return {buffer_.data() + begin, (ends_[i] & kEndMask) - begin};
  }
  // False when word i is plain ASCII; true when it holds a byte >= 0x80 and
  // so may need repair.  At least 8 bytes after every word, and 16 from its
  // start, may be read.
  bool HasHighBytes(std::size_t i) const { return (ends_[i] & kHighFlag) != 0; }
  // Whether word i is not well-formed UTF-8 (then it needs repair).
  bool IsMalformed(std::size_t i) const { return HasHighBytes(i) && !keptBytesWellFormed(Word(i)); }
  // Whether the filter hashed the words of this block, and listed them by
  // part.  It does when it hashes, unless the words take 4 GiB or more (one
  // line as long), which their places in the lists cannot tell.
  bool Hashed() const { return hashed_; }
  // When Hashed, the words split for counting on two threads: the
  // well-formed UTF-8 words whose hash has top bit `part` (placed in
  // WordBytes, with their hashes, in order), and the malformed ones (their
  // indices).  16 bytes may be read from the start of each, and 8 past its
  // end.
  const TPlacedWord* PartWords(unsigned part) const { return placed_[part].get(); }
  std::size_t PartCount(unsigned part) const { return partWords_[part]; }
  // The bytes the words lie in, one after the other: Word(i) is in it.
  const char* WordBytes() const { return buffer_.data(); }
  const std::uint32_t* MalformedWords() const { return malformed_.data(); }
  std::size_t MalformedCount() const { return malformed_.size(); }

  // Calls onWord(std::string_view) for every line completed inside the block.
  template <class OnWord>
  void Feed(const char* data, std::size_t size, OnWord&& onWord) {
    FeedBlock(data, size);
    for (std::size_t i = 0; i < words_; ++i) onWord(Word(i));
  }

  // The end of the data: a last line without terminator becomes a word.
  template <class OnWord>
  void Finish(OnWord&& onWord) {
    FinishBlock();
    for (std::size_t i = 0; i < words_; ++i) onWord(Word(i));
  }

  // True once byte 26 or Finish has ended the data; later bytes are ignored.
  bool Ended() const { return ended_; }

  // Room for blocks of up to `blockSize` bytes after an open line of up to
  // kOpenLineRoom, so that feeding them allocates nothing more.  Memory: the
  // line ends' 8 bytes per byte of a block now, the lists' as they come.
  void Reserve(std::size_t blockSize);
  static constexpr std::size_t kOpenLineRoom = 4096;

  // Starts afresh on a block that follows a line end, with no word of its
  // own yet: what ContinueFrom gives after a filter fed up to an LF, without
  // waiting for that filter (it keeps its hashing and its room).
  void StartAfterLineEnd();

  // Goes on where `previous` stopped, as if the blocks fed to it had been fed
  // to this filter: takes its open line and its state and drops its own
  // (it keeps its own hashing).
  // `previous` is only read, so its words may be read meanwhile: two filters
  // fed in turn let one block be filtered while the last one's words are
  // handed on.  Costs: O(length of the open line).
  void ContinueFrom(const TLineFilter& previous);

  // Whether whole lines are filtered 64 bytes at a time, and words hashed
  // eight at a time (AVX-512 F, BW, DQ, VL, VBMI2 and VPOPCNTDQ, where the
  // CPU has it).
  // Tests turn it off to compare both ways.
  static bool WideLines();
  static void SetWideLines(bool on);

 private:
  static constexpr std::uint64_t kHighFlag = std::uint64_t{1} << 63;
  static constexpr std::uint64_t kEndMask = kHighFlag - 1;
  // Per byte: bit 0 kept, bit 1 CR or 26, bit 2 kept and >= 0x80.
  enum : unsigned char { kKept = 1, kSpecial = 2, kHigh = 4 };

  // IsWellFormedUtf8 for the bytes a filter keeps: letters, 0xC3 and the
  // second bytes of the accented letters (0xA0-0xB9), so that each 0xC3 must
  // be followed by one of those and each of those preceded by 0xC3.  Eight
  // bytes at a time without a branch, reading up to 8 past the end.
  static bool keptBytesWellFormed(std::string_view word) {
    constexpr std::uint64_t kHigh = 0x8080808080808080ull, kLow7 = 0x7F7F7F7F7F7F7F7Full;
    const std::size_t n = word.size();
    std::uint64_t bad = 0, carry = 0;  // carry: 0x80 when the last chunk ended in 0xC3
    for (std::size_t at = 0; at < n; at += 8) {
      std::uint64_t v;
      std::memcpy(&v, word.data() + at, 8);
      const std::size_t left = n - at;
      const std::uint64_t valid = left >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * left)) - 1;
      v &= valid;
      const std::uint64_t x = v ^ 0xC3C3C3C3C3C3C3C3ull;
      const std::uint64_t c3 = ~(((x & kLow7) + kLow7) | x | kLow7);  // 0x80 in each byte that is 0xC3
      const std::uint64_t second = v & kHigh & ~c3;
      const std::uint64_t expected = c3 << 8 | carry;
      bad |= second ^ (expected & valid);
      bad |= expected & ~valid;  // 0xC3 as the last byte
      carry = c3 >> 56;
    }
    return (bad | carry) == 0;
  }
  // The same for a word of at most 16 bytes, with 16 readable.
  static bool shortKeptBytesWellFormed(const char* p, std::size_t n);
  void dropHandedWords();
  // No words, and so no lists of them.
  void forgetWords() {
    hashed_ = false;
    words_ = partWords_[0] = partWords_[1] = 0;
    malformed_.clear();
  }
  // Room for n ends; the ends kept so far are lost.
  void roomForEnds(std::size_t n) {
    if (endsRoom_ >= n) return;
    ends_.reset(new std::uint64_t[n]);  // left uninitialised: untouched pages cost nothing
    endsRoom_ = n;
  }
  void roomForLists(std::size_t n);
  void hashWords();
  static std::uint64_t hashOf(const char* p, std::size_t n, bool high, bool& bad);
  void hashRange(std::size_t i, std::size_t to, std::size_t* listed);
  std::size_t wideHashes(std::size_t* listed);
  const unsigned char* wideLines(const unsigned char* p, const unsigned char* end, std::size_t& w);
  void emit(std::size_t end);
  const unsigned char* slowLine(const unsigned char* p, const unsigned char* stop,
                                const unsigned char* end, std::size_t& w);

  std::array<unsigned char, 256> class_{};
  std::vector<char> buffer_;          // the words, then the open line
  // Where each word ends, | kHighFlag: room for a word per byte of a block,
  // whose pages are taken only as words come.
  std::unique_ptr<std::uint64_t[]> ends_;
  std::size_t endsRoom_ = 0;
  bool hashing_ = false;
  bool hashed_ = false;  // this block's words, hashed and listed
  // When hashed, the well-formed words of each part, with room for every
  // word of the block: eight are written at once, the next eight going over
  // those not listed, and the eight never lie past the words they are made
  // from.  Left uninitialised, so that only the pages written are taken.
  std::unique_ptr<TPlacedWord[]> placed_[2];
  std::size_t placedRoom_ = 0;
  std::size_t partWords_[2] = {0, 0};
  std::vector<std::uint32_t> malformed_;  // the malformed words, in order
  std::size_t words_ = 0;
  std::size_t lineBegin_ = 0;         // where the open line starts
  std::size_t lineEnd_ = 0;           // where its kept bytes end
  bool lineHigh_ = false;
  bool lineOpen_ = false;
  bool afterCr_ = false;
  bool ended_ = false;
};

}  // namespace contaparole
