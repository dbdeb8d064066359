#include "word_batch.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

#include "both_cores.h"
#include "collation.h"
#include "count_entry.h"
#include "line_filter.h"
#include "road_phases.h"
#include "text_repair.h"

namespace contaparole {

namespace {

struct Keyed {
  std::uint64_t key;  // CollationKey of the text
  TTextId text;
  std::uint32_t copies;
};

// Deals a[0, n) into 256 buckets by the key's byte at `shift`, in place,
// swapping each entry into its bucket cycle after cycle; count[b] gets the
// size of bucket b.
void dealByByte(Keyed* a, std::size_t n, int shift, std::size_t (&count)[256]) {
  std::fill(std::begin(count), std::end(count), 0);
  for (std::size_t i = 0; i < n; ++i) ++count[(a[i].key >> shift) & 0xFF];
  std::size_t begin[256], end[256];
  std::size_t at = 0;
  for (int b = 0; b < 256; ++b) {
    begin[b] = at;
    at += count[b];
    end[b] = at;
  }
  for (int b = 0; b < 256; ++b) {
    while (begin[b] < end[b]) {
      Keyed x = a[begin[b]];
      int d = static_cast<int>((x.key >> shift) & 0xFF);
      while (d != b) {
        std::swap(x, a[begin[d]++]);
        d = static_cast<int>((x.key >> shift) & 0xFF);
      }
      a[begin[b]++] = x;
    }
  }
}

// A range of this many texts is sorted least significant byte first,
// through a buffer of its size (512 KiB at most): each byte of the key then
// costs two passes in order over memory near at hand, where dealing costs
// scattered swaps and a deal per bucket.  Below the least, the 256 counts of
// each byte cost more than the texts.
constexpr std::size_t kLeastFirstLeast = 256;
constexpr std::size_t kLeastFirstMost = std::size_t{1} << 15;

// Sorts a[0, n) by key, whose bytes above `shift` are all the same, least
// significant byte first through `buffer` (room for n).  Stable; a byte that
// every key shares costs no pass.
void sortByLowBytes(Keyed* a, std::size_t n, int shift, Keyed* buffer) {
  const int bytes = shift / 8 + 1;
  std::size_t count[8][256] = {};
  for (std::size_t i = 0; i < n; ++i)
    for (int k = 0; k < bytes; ++k) ++count[k][(a[i].key >> (8 * k)) & 0xFF];
  Keyed* from = a;
  Keyed* to = buffer;
  for (int k = 0; k < bytes; ++k) {
    std::size_t (&c)[256] = count[k];
    if (c[(from[0].key >> (8 * k)) & 0xFF] == n) continue;
    std::size_t at = 0;
    for (std::size_t& b : c) at += std::exchange(b, at);
    for (std::size_t i = 0; i < n; ++i) to[c[(from[i].key >> (8 * k)) & 0xFF]++] = from[i];
    std::swap(from, to);
  }
  if (from != a) std::copy(from, from + n, a);
}

// Sorts by key, most significant byte first, in place: each pass deals a
// range into buckets by one byte and goes on in every bucket with the next
// byte, until a bucket is in sortByLowBytes's range (with `buffer`, room for
// kLeastFirstMost) or small enough for insertion sort.
void sortByKey(Keyed* a, std::size_t n, int shift, Keyed* buffer) {
  if (shift >= 0 && n >= kLeastFirstLeast && n <= kLeastFirstMost) {
    sortByLowBytes(a, n, shift, buffer);
    return;
  }
  if (n > 32 && shift >= 0) {
    std::size_t count[256];
    dealByByte(a, n, shift, count);
    if (shift == 0) return;
    std::size_t at = 0;
    for (int b = 0; b < 256; ++b) {
      if (count[b] > 1) sortByKey(a + at, count[b], shift - 8, buffer);
      at += count[b];
    }
    return;
  }
  for (std::size_t i = 1; i < n; ++i) {
    const Keyed x = a[i];
    std::size_t j = i;
    for (; j > 0 && a[j - 1].key > x.key; --j) a[j] = a[j - 1];
    a[j] = x;
  }
}

// Equal keys tell nothing: the texts decide.
void sortTies(Keyed* begin, Keyed* end, const TTextPool& pool) {
  for (Keyed* from = begin; from < end;) {
    Keyed* to = from + 1;
    while (to < end && to->key == from->key) ++to;
    if (to - from > 1) {
      std::sort(from, to, [&](const Keyed& a, const Keyed& b) {
        return CompareTexts(pool.View(a.text), pool.View(b.text)) < 0;
      });
    }
    from = to;
  }
}

// The entries of sorted keyed texts (text and copies), written over them
// from the front, so that the sort's peak memory holds one array, not two:
// entry i ends before keyed text i + 1 begins, and each keyed text is read
// before its entry is written.  Copied as bytes, which the compiler keeps in
// order.
TEntryArray EntriesInPlace(TBigArray<Keyed>&& keyed) {
  constexpr std::size_t kEntry = EntryWords(TEntryLayout::Copies) * sizeof(std::uint32_t);
  static_assert(kEntry <= sizeof(Keyed));
  const std::size_t n = keyed.size();
  auto* const bytes = reinterpret_cast<unsigned char*>(keyed.data());
  for (std::size_t i = 0; i < n; ++i) {
    Keyed k;
    std::memcpy(&k, bytes + i * sizeof(Keyed), sizeof k);
    const std::uint32_t entry[2] = {k.text, k.copies};
    std::memcpy(bytes + i * kEntry, entry, kEntry);
  }
  auto words = TBigArray<std::uint32_t>::TakeOver(std::move(keyed));
  words.setSize(n * EntryWords(TEntryLayout::Copies));
  words.releaseSpare();
  return TEntryArray(std::move(words), TEntryLayout::Copies);
}

// Sorts in list order texts already dealt into 256 buckets by the top byte
// of their key (count[b] of them in bucket b).  With many texts, the buckets
// are shared out between two threads, each sorting its own whole.
void sortKeyed(Keyed* a, std::size_t n, const std::size_t (&count)[256], const TTextPool& pool) {
  // A buffer per thread, made here: the second thread allocates nothing.
  const bool both = n >= kItemsForBothCores;
  const std::size_t room = std::min(n, kLeastFirstMost);
  const std::unique_ptr<Keyed[]> buffers[2] = {std::make_unique_for_overwrite<Keyed[]>(room),
                                               std::make_unique_for_overwrite<Keyed[]>(both ? room : 0)};
  const auto sortBuckets = [&](int from, int to, std::size_t at, Keyed* buffer) {
    const std::size_t start = at;
    for (int b = from; b < to; ++b) {
      if (count[b] > 1) sortByKey(a + at, count[b], 48, buffer);
      at += count[b];
    }
    sortTies(a + start, a + at, pool);
  };
  if (!both) {
    sortBuckets(0, 256, 0, buffers[0].get());
    return;
  }
  int split = 0;
  std::size_t half = 0;
  while (split < 256 && half < n / 2) half += count[split++];
  RunOnBothCores([&] { sortBuckets(0, split, 0, buffers[0].get()); },
                 [&] { sortBuckets(split, 256, half, buffers[1].get()); });
}

}  // namespace

void TWordBatch::Reserve(std::uint64_t bytes) {
  // A distinct word takes at least one byte and its line end, so a file has
  // at most bytes / 2 + 1 distinct texts and bytes of text.  Only a hint:
  // where the address space is short (a limit, strict overcommit) the room
  // grows with the words that do come, as a file of few words needs little.
  const std::size_t texts = static_cast<std::size_t>(bytes / 2 + 1);
  try {
    pool_.Reserve(texts, static_cast<std::size_t>(bytes));
  } catch (const std::bad_alloc&) {
  }
}

void TWordBatch::checkWords(std::size_t more) {
  words_ += more;
  if (words_ > static_cast<std::uint64_t>(INT_MAX))
    throw std::length_error("A list holds at most 2147483647 words");
}

TWordBatch::~TWordBatch() {
  pool_.EndParts();
  if (counted_) pool_.ClearCopies();
}

// Stray bytes, and texts that read as a count entry, go the list's own way.
void TWordBatch::addRare(std::string_view word) {
  const TItemText item = InternItem(pool_, RepairUtf8(word));
  if (item.number != kNotCounted) {
    ++countEntries_[{item.number, item.text}];
    return;
  }
  counted_ = true;
  pool_.AddCopy(item.text);
}

void TWordBatch::Add(std::string_view word) {
  checkWords(1);
  if (!IsWellFormedUtf8(word) || MayBeCountEntry(word)) {
    addRare(word);
    return;
  }
  counted_ = true;
  pool_.CountGroup(&word, 1);
}

// Counts the words of `part`, as the filter listed them (out of parts, in
// the whole table).
void TWordBatch::countPart(const TLineFilter& filter, unsigned part) {
  pool_.CountPlaced(part, filter.WordBytes(), filter.PartWords(part), filter.PartCount(part));
}

// Whether the words of hashed blocks (`second` may be null) can be counted
// in the pool's two parts: begins the parts where they are not yet, and
// makes room in both for the most the blocks could bring to either.
bool TWordBatch::inParts(const TLineFilter& first, const TLineFilter* second) {
  const std::size_t n = first.WordCount() + (second ? second->WordCount() : 0);
  if (!pool_.InParts()) {
    if (partsFailed_ || !second_ || n < leastWords_) return false;
    if (!second_->Ready() || !pool_.BeginParts()) {
      partsFailed_ = true;
      return false;
    }
  }
  std::size_t bytes = 0;
  for (const TLineFilter* filter : {&first, second}) {
    if (!filter || filter->WordCount() == 0) continue;
    const std::string_view last = filter->Word(filter->WordCount() - 1);
    bytes += static_cast<std::size_t>(last.data() + last.size() - filter->Word(0).data());
  }
  if (!pool_.MakeRoom(0, n, bytes) || !pool_.MakeRoom(1, n, bytes)) {
    pool_.EndParts();
    partsFailed_ = true;
    return false;
  }
  return true;
}

// Stray bytes are repaired here, each text counted in its part (a filtered
// word never reads as a count entry).
void TWordBatch::addMalformed(const TLineFilter& filter) {
  for (std::size_t k = 0; k < filter.MalformedCount(); ++k) {
    const std::string text = RepairUtf8(filter.Word(filter.MalformedWords()[k]));
    const std::string_view view = text;
    pool_.CountGroup(&view, 1);
  }
}

bool TWordBatch::Begin(const TLineFilter& first, const TLineFilter* second) {
  if (!first.Hashed() || (second && !second->Hashed())) return false;
  if (!inParts(first, second)) return false;
  checkWords(first.WordCount() + (second ? second->WordCount() : 0));
  counted_ = true;
  pair_[0] = &first;
  pair_[1] = second;
  return true;
}

void TWordBatch::Count(unsigned part) {
  for (const TLineFilter* filter : pair_)
    if (filter) countPart(*filter, part);
}

void TWordBatch::End() {
  for (const TLineFilter* filter : pair_)
    if (filter) addMalformed(*filter);
  pair_[0] = pair_[1] = nullptr;
}

void TWordBatch::AddFiltered(const TLineFilter& filter) {
  const TRoadPhaseScope phase(TRoadPhase::Intern);
  // A hashed block goes as a pair of one, both parts counted at once.
  if (Begin(filter, nullptr)) {
    second_->Run([&] { Count(0); }, [&] { Count(1); });
    End();
    return;
  }
  const std::size_t n = filter.WordCount();
  checkWords(n);
  counted_ = true;
  if (filter.Hashed()) {
    // Out of parts, as Begin left them: each part's list into the whole
    // table, then the malformed words.
    assert(!pool_.InParts());
    for (const unsigned part : {0u, 1u}) countPart(filter, part);
    addMalformed(filter);
    return;
  }
  // Filtered words never start with '['.
  std::string_view group[TTextPool::kGroup];
  std::size_t inGroup = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string_view word = filter.Word(i);
    if (filter.IsMalformed(i)) {
      addRare(word);
      continue;
    }
    group[inGroup++] = word;
    if (inGroup == TTextPool::kGroup) {
      pool_.CountGroup(group, inGroup, /*padded=*/true);
      inGroup = 0;
    }
  }
  pool_.CountGroup(group, inGroup, /*padded=*/true);
}

TSharedEntries TWordBatch::SortedShared() {
  pool_.EndParts();
  const TRoadPhaseScope phase(TRoadPhase::Sort);
  // Two passes over the texts, in halves on two threads when they are many:
  // how many each half has by the top byte of their key, then their keys,
  // each written straight into its bucket (half 0's part of a bucket, then
  // half 1's), taking the copies out of the pool as they go.
  const std::size_t texts = pool_.Size();
  const bool many = texts >= kItemsForBothCores;
  const std::size_t middle = many ? texts / 2 : texts;
  using TByTop = std::size_t[256];
  TByTop byTop[2] = {};
  const auto countByTop = [&](std::size_t from, std::size_t to, TByTop& count) {
    for (std::size_t id = from; id < to; ++id) {
      const auto text = static_cast<TTextId>(id);
      if (pool_.Copies(text) != 0) ++count[CollationKey(pool_.View(text), /*padded=*/true) >> 56];
    }
  };
  RunOnBothCoresIf(many, [&] { countByTop(0, middle, byTop[0]); }, [&] { countByTop(middle, texts, byTop[1]); });
  TByTop at[2];
  std::size_t buckets[256];
  std::size_t distinct = 0;
  for (int b = 0; b < 256; ++b) {
    buckets[b] = byTop[0][b] + byTop[1][b];
    at[0][b] = distinct;
    at[1][b] = distinct + byTop[0][b];
    distinct += buckets[b];
  }
  TBigArray<Keyed> keyed;
  keyed.reserve(distinct);
  const auto keysOf = [&](std::size_t from, std::size_t to, TByTop& next) {
    Keyed* const out = keyed.data();
    for (std::size_t id = from; id < to; ++id) {
      const auto text = static_cast<TTextId>(id);
      if (const std::uint32_t copies = pool_.TakeCopies(text)) {
        // 16 bytes from a text's start reach at most the copies of the four
        // records after it (each begins with them), which the thread of the
        // next half may be taking: those four are read exactly.
        const bool padded = to == texts || id + 4 < to;
        const std::uint64_t key = CollationKey(pool_.View(text), padded);
        out[next[key >> 56]++] = {key, text, copies};
      }
    }
  };
  RunOnBothCoresIf(many, [&] { keysOf(0, middle, at[0]); }, [&] { keysOf(middle, texts, at[1]); });
  keyed.setSize(distinct);
  counted_ = false;
  sortKeyed(keyed.data(), keyed.size(), buckets, pool_);

  if (countEntries_.empty()) return std::make_shared<const TEntryArray>(EntriesInPlace(std::move(keyed)));

  // Count entries (from Add only) are few: merged in by full comparison.
  auto sorted = std::make_shared<TEntryArray>();
  sorted->reserve(keyed.size() + countEntries_.size());
  std::vector<TWordEntry> counted;
  for (const auto& [key, copies] : countEntries_) counted.push_back({key.second, copies, key.first});
  std::sort(counted.begin(), counted.end(), [&](const TWordEntry& a, const TWordEntry& b) {
    return CompareItems(pool_, a.Item(), b.Item()) < 0;
  });
  auto c = counted.begin();
  for (const Keyed& k : keyed) {
    const TItemText item{k.text, kNotCounted};
    while (c != counted.end() && CompareItems(pool_, c->Item(), item) < 0) sorted->push_back(*c++);
    sorted->push_back({k.text, k.copies, kNotCounted});
  }
  for (; c != counted.end(); ++c) sorted->push_back(*c);
  countEntries_.clear();
  return sorted;
}

std::vector<TWordEntry> TWordBatch::SortedEntries() {
  const TSharedEntries sorted = SortedShared();
  std::vector<TWordEntry> entries;
  entries.reserve(sorted->size());
  for (std::size_t i = 0; i < sorted->size(); ++i) entries.push_back((*sorted)[i]);
  return entries;
}

}  // namespace contaparole
