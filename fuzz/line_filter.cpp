// Input: byte 0 (mod 8) tells how many of the following bytes are block
// lengths (1 + value, used in turn); the rest is the file.  No lengths means
// one byte at a time.  The words must be the same however the file is cut,
// and must follow the line rules of a plain model; the words and their marks
// must be the same on every CPU tier as on the portable one.  A hashing
// filter hashes each word as the count tables do and lists it, or apart when
// malformed, the same on every tier.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check.h"
#include "cpu_tier.h"
#include "cpu_tiers.h"
#include "filter_lists.h"
#include "line_filter.h"
#include "text_repair.h"

namespace {

using contaparole::TCpuTier;
using contaparole::TLineFilter;
using Words = std::vector<std::string>;

// The rules as plainly as they can be said: the first byte 26 ends the data;
// a line ends at LF, CR LF or a lone CR; a last line without terminator still
// counts; a line keeps the bytes that occur in CARATTERI_VALIDI.
Words ModelWords(std::string_view data) {
  data = data.substr(0, data.find('\x1A'));
  Words words;
  std::string word;
  bool lineOpen = false;
  for (std::size_t i = 0; i < data.size(); ++i) {
    const char c = data[i];
    if (c == '\n' || c == '\r') {
      words.push_back(word);
      word.clear();
      lineOpen = false;
      if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
    } else {
      lineOpen = true;
      if (contaparole::CARATTERI_VALIDI.find(c) != std::string_view::npos) word += c;
    }
  }
  if (lineOpen) words.push_back(word);
  return words;
}

Words FilterInBlocks(std::string_view data, const std::vector<std::size_t>& blocks,
                     std::vector<bool>* marks = nullptr) {
  Words words;
  TLineFilter filter;
  const auto onWord = [&](std::string_view w) { words.emplace_back(w); };
  const auto take = [&] {
    for (std::size_t i = 0; i < filter.WordCount(); ++i) {
      words.emplace_back(filter.Word(i));
      if (marks) marks->push_back(filter.HasHighBytes(i));
    }
  };
  std::size_t at = 0;
  for (std::size_t k = 0; at < data.size(); ++k) {
    const std::size_t size = std::min(blocks[k % blocks.size()], data.size() - at);
    filter.FeedBlock(data.data() + at, size);
    take();
    filter.Feed(data.data() + at + size, 0, onWord);  // an empty read changes nothing
    at += size;
  }
  filter.FinishBlock();
  take();
  FUZZ_CHECK(filter.Ended(), "Finish ends the data");
  return words;
}

// What a hashing filter hands on for its last block, appended to `got`: its
// lists (placed, malformed), which must be what its words make.
void AppendHashed(const TLineFilter& filter, std::vector<std::uint64_t>& got) {
  FUZZ_CHECK(filter.Hashed(), "a hashing filter lists its words");
  const contaparole::TFilterLists lists = contaparole::ListsOf(filter);
  FUZZ_CHECK(lists == contaparole::ExpectedLists(filter),
             "each well-formed word is placed with its hash, the malformed ones apart, in order");
  for (const contaparole::TPlacedWord& word : lists.placed) {
    got.push_back(word.hash);
    got.push_back(word.begin);
    got.push_back(word.size);
  }
  got.push_back(UINT64_MAX);
  got.insert(got.end(), lists.malformed.begin(), lists.malformed.end());
}

// A hashing filter fed the blocks: what AppendHashed tells of each block.
std::vector<std::uint64_t> HashedInBlocks(std::string_view data, const std::vector<std::size_t>& blocks) {
  std::vector<std::uint64_t> got;
  TLineFilter filter(/*hashing=*/true);
  std::size_t at = 0;
  for (std::size_t k = 0; at < data.size(); ++k) {
    const std::size_t size = std::min(blocks[k % blocks.size()], data.size() - at);
    filter.FeedBlock(data.data() + at, size);
    AppendHashed(filter, got);
    at += size;
  }
  filter.FinishBlock();
  AppendHashed(filter, got);
  return got;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t lengths = std::min<std::size_t>(bytes[0] % 8, size - 1);
  std::vector<std::size_t> blocks;
  for (std::size_t i = 1; i <= lengths; ++i) blocks.push_back(1 + bytes[i]);
  if (blocks.empty()) blocks.push_back(1);
  const std::string_view data(reinterpret_cast<const char*>(bytes) + 1 + lengths,
                              size - 1 - lengths);

  contaparole::SetCpuTier(TCpuTier::Portable);
  const Words whole = FilterInBlocks(data, {data.size() + 1});
  FUZZ_CHECK(whole == ModelWords(data), "words of the whole file differ from the line rules");
  std::vector<bool> marks;
  FUZZ_CHECK(FilterInBlocks(data, blocks, &marks) == whole, "words depend on how the file is cut");
  const auto hashed = HashedInBlocks(data, blocks);
  for (const TCpuTier tier : contaparole::testing::TiersHere()) {
    contaparole::SetCpuTier(tier);
    std::vector<bool> tierMarks;
    FUZZ_CHECK(FilterInBlocks(data, blocks, &tierMarks) == whole && tierMarks == marks,
               "a tier's words or marks differ from the portable ones");
    FUZZ_CHECK(HashedInBlocks(data, blocks) == hashed, "a tier's hashes and lists differ from the portable ones");
  }
  contaparole::SetCpuTier(contaparole::WidestTier());
  return 0;
}
