#include "sorted_entries.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "big_array.h"
#include "collation.h"
#include "stopped.h"

namespace contaparole {

namespace {

// Deals a[0, n) into 256 buckets by the key's byte at `shift`, in place,
// swapping each entry into its bucket cycle after cycle; count[b] gets the
// size of bucket b.
void dealByByte(TKeyed* a, std::size_t n, int shift, std::size_t (&count)[256]) {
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
      TKeyed x = a[begin[b]];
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
void sortByLowBytes(TKeyed* a, std::size_t n, int shift, TKeyed* buffer) {
  const int bytes = shift / 8 + 1;
  std::size_t count[8][256] = {};
  for (std::size_t i = 0; i < n; ++i)
    for (int k = 0; k < bytes; ++k) ++count[k][(a[i].key >> (8 * k)) & 0xFF];
  TKeyed* from = a;
  TKeyed* to = buffer;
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
void sortByKey(TKeyed* a, std::size_t n, int shift, TKeyed* buffer) {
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
    const TKeyed x = a[i];
    std::size_t j = i;
    for (; j > 0 && a[j - 1].key > x.key; --j) a[j] = a[j - 1];
    a[j] = x;
  }
}

// Equal keys tell nothing: the texts decide.
void sortTies(TKeyed* begin, TKeyed* end, const TTextPool& pool) {
  for (TKeyed* from = begin; from < end;) {
    TKeyed* to = from + 1;
    while (to < end && to->key == from->key) ++to;
    if (to - from > 1) {
      std::sort(from, to, [&](const TKeyed& a, const TKeyed& b) {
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
TEntryArray entriesInPlace(TBigArray<TKeyed>&& keyed) {
  constexpr std::size_t kEntry = EntryWords(TEntryLayout::Copies) * sizeof(std::uint32_t);
  static_assert(kEntry <= sizeof(TKeyed));
  const std::size_t n = keyed.size();
  auto* const bytes = reinterpret_cast<unsigned char*>(keyed.data());
  for (std::size_t i = 0; i < n; ++i) {
    TKeyed k;
    std::memcpy(&k, bytes + i * sizeof(TKeyed), sizeof k);
    const std::uint32_t entry[2] = {k.text, k.copies};
    std::memcpy(bytes + i * kEntry, entry, kEntry);
  }
  auto words = TBigArray<std::uint32_t>::TakeOver(std::move(keyed));
  words.setSize(n * EntryWords(TEntryLayout::Copies));
  words.releaseSpare();
  return TEntryArray(std::move(words), TEntryLayout::Copies);
}

}  // namespace

TSharedEntries SortedEntries(std::vector<TKeyedTexts>& parts, const TTextPool& pool, TWorkers& workers,
                             std::stop_token stop) {
  using TByTop = std::size_t[256];
  std::vector<TByTop> byTop(parts.size());
  workers.ForEach(parts.size(), [&](std::size_t, std::size_t p) {
    if (stop.stop_requested()) throw TStopped();
    TByTop& count = byTop[p];
    std::fill(std::begin(count), std::end(count), 0);
    // A part may hold every text of a load.
    TStopLook look(stop);
    for (const TKeyed& k : parts[p]) {
      look();
      ++count[k.key >> 56];
    }
  });
  // byTop[p][b] becomes where part p's texts of bucket b go.
  std::size_t buckets[257];
  std::size_t at = 0;
  for (int b = 0; b < 256; ++b) {
    buckets[b] = at;
    for (TByTop& count : byTop) at += std::exchange(count[b], at);
  }
  buckets[256] = at;
  TBigArray<TKeyed> keyed;
  keyed.reserve(at);
  keyed.setSize(at);
  workers.ForEach(parts.size(), [&](std::size_t, std::size_t p) {
    if (stop.stop_requested()) throw TStopped();
    TByTop& next = byTop[p];
    TStopLook look(stop);
    for (const TKeyed& k : parts[p]) {
      look();
      keyed[next[k.key >> 56]++] = k;
    }
    parts[p].reset();
  });
  // A buffer per worker for the radix sort of small ranges.
  std::vector<std::unique_ptr<TKeyed[]>> buffers(workers.Count());
  workers.ForEach(256, [&](std::size_t worker, std::size_t b) {
    if (stop.stop_requested()) throw TStopped();
    const std::size_t n = buckets[b + 1] - buckets[b];
    if (n < 2) return;
    if (!buffers[worker]) buffers[worker] = std::make_unique_for_overwrite<TKeyed[]>(kLeastFirstMost);
    sortByKey(keyed.data() + buckets[b], n, 48, buffers[worker].get());
    sortTies(keyed.data() + buckets[b], keyed.data() + buckets[b + 1], pool);
  });
  return std::make_shared<const TEntryArray>(entriesInPlace(std::move(keyed)));
}

}  // namespace contaparole
