#include "scan.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "in_out_error.h"
#include "stopped.h"
#include "text_repair.h"
#include "word_list.h"

namespace contaparole {

TScanner::TScanner(const TWordSource& source, TSizes sizes, TLoadCounters* counters)
    : source_(source), sizes_(sizes), counters_(counters), buffer_(sizes.read) {
  filter_.Reserve(sizes.feed);
}

bool TScanner::readAt(std::uint64_t offset, TDataEnd& end, bool& failed) {
  try {
    buffered_ = source_.ReadAt(buffer_.data(), buffer_.size(), offset);
  } catch (const EInOutError&) {
    end.FailureAt(offset, std::current_exception());
    buffered_ = 0;
    failed = true;
    return false;
  }
  bufferAt_ = offset;
  reached_ = std::max(reached_, offset + buffered_);
  clock_.Mark(TRoadPhase::Read);
  return buffered_ > 0;
}

std::uint64_t TScanner::tally(TCountTable& table, int sign) {
  const TLineFilter& f = filter_;
  if (f.Hashed()) {
    table.CountPlaced(f.WordBytes(), f.PlacedWords(), f.PlacedCount(), sign);
    for (std::size_t k = 0; k < f.MalformedCount(); ++k) table.CountText(RepairUtf8(f.Word(f.MalformedWords()[k])), sign);
  } else {
    for (std::size_t i = 0; i < f.WordCount(); ++i) {
      if (f.IsMalformed(i))
        table.CountText(RepairUtf8(f.Word(i)), sign);
      else
        table.CountText(f.Word(i), sign);
    }
  }
  const std::uint64_t words = f.WordCount();
  if (counters_) counters_->AddWords(words);
  clock_.Mark(TRoadPhase::Tally);
  return words;
}

// A line starts right after an LF, and after a CR not followed by an LF.  The
// search goes from the byte before the chunk up to the first line end, and
// a byte 26 on the way ends the data (it lies in the line of the chunk
// before, or before it).  kNoLine when no line starts before `to`.
std::uint64_t TScanner::firstLineStart(std::uint64_t from, std::uint64_t to, TDataEnd& end, bool& failed) {
  if (from == 0) return 0;
  std::uint64_t at = from - 1;
  while (at + 1 < to) {
    if (!readAt(at, end, failed)) return TChunkNote::kNoLine;
    const std::size_t limit = static_cast<std::size_t>(std::min<std::uint64_t>(buffered_, to - at));
    for (std::size_t i = 0; i < limit; ++i) {
      const char c = buffer_[i];
      if (c == '\n') return at + i + 1 < to ? at + i + 1 : TChunkNote::kNoLine;
      if (c == 26) {
        end.Byte26At(at + i);
        return TChunkNote::kNoLine;
      }
      if (c != '\r') continue;
      // A CR: the line starts after it, or after the LF that follows it.
      if (i + 1 < buffered_) {
        if (buffer_[i + 1] != '\n') return at + i + 1 < to ? at + i + 1 : TChunkNote::kNoLine;
        continue;  // the LF comes next
      }
      char next;
      try {
        if (source_.ReadAt(&next, 1, at + i + 1) == 0) return TChunkNote::kNoLine;  // the file ends with the CR
      } catch (const EInOutError&) {
        end.FailureAt(at + i + 1, std::current_exception());
        failed = true;
        return TChunkNote::kNoLine;
      }
      if (next != '\n') return at + i + 1 < to ? at + i + 1 : TChunkNote::kNoLine;
    }
    at += limit;
  }
  return TChunkNote::kNoLine;
}

TChunkNote TScanner::ScanChunk(std::uint64_t from, std::uint64_t to, TDataEnd& end, TCountTable& table, int sign,
                               std::stop_token stop) {
  TChunkNote note;
  bool failed = false;
  buffered_ = 0;
  // The progress counts each chunk's bytes once, when it is done (the last,
  // with no end of its own, as far as it read), though reads overlap a little.
  reached_ = from;
  struct TDone {
    TLoadCounters* counters;
    const std::uint64_t& reached;
    std::uint64_t from, to;
    ~TDone() {
      if (counters) counters->AddBytes((to == kNoEnd ? reached : to) - from);
    }
  } done{counters_, reached_, from, to};
  const std::uint64_t first = firstLineStart(from, to, end, failed);
  if (first == TChunkNote::kNoLine) return note;
  note.firstLine = first;
  filter_.StartAfterLineEnd();
  std::uint64_t at = first;  // the next byte to feed
  for (;;) {
    if (stop.stop_requested()) throw TStopped();
    if (at < bufferAt_ || at >= bufferAt_ + buffered_) {
      if (!readAt(at, end, failed)) {
        // At the end of the file its last line ends; a failed read drops it.
        if (!failed) {
          filter_.FinishBlock();
          clock_.Mark(TRoadPhase::Filter);
          note.words += tally(table, sign);
        }
        return note;
      }
    }
    const char* const data = buffer_.data() + (at - bufferAt_);
    std::size_t size = std::min(static_cast<std::size_t>(bufferAt_ + buffered_ - at), sizes_.feed);
    bool lastLineEnds = false;
    if (at < to) {
      size = static_cast<std::size_t>(std::min<std::uint64_t>(size, to - at));
    } else {
      // Past the chunk, only up to the end of its last line.
      for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n' || data[i] == '\r') {
          size = i + 1;
          lastLineEnds = true;
          break;
        }
      }
    }
    filter_.FeedBlock(data, size);
    clock_.Mark(TRoadPhase::Filter);
    const bool ended = filter_.Ended();
    if (ended) end.Byte26At(at + static_cast<std::uint64_t>(static_cast<const char*>(std::memchr(data, 26, size)) - data));
    note.words += tally(table, sign);
    at += size;
    if (ended || lastLineEnds || (at >= to && !filter_.LineOpen())) return note;
  }
}

std::uint64_t TScanner::ScanStream(TCountTable& table, std::stop_token stop, std::exception_ptr& failure,
                                   std::uint64_t mostWords) {
  std::uint64_t words = 0;
  filter_.StartAfterLineEnd();
  // Whole pages: some files under /proc take reads of whole records only.
  buffer_.resize(kStreamRead);
  for (;;) {
    std::size_t got;
    try {
      got = source_.ReadNext(buffer_.data(), buffer_.size(), stop);
    } catch (const EInOutError&) {
      failure = std::current_exception();  // the open line goes with it
      return words;
    }
    clock_.Mark(TRoadPhase::Read);
    if (got == 0) {
      filter_.FinishBlock();
      clock_.Mark(TRoadPhase::Filter);
      return words + tally(table, 1);
    }
    if (counters_) counters_->AddBytes(got);
    for (std::size_t at = 0; at < got && !filter_.Ended(); at += sizes_.feed) {
      filter_.FeedBlock(buffer_.data() + at, std::min(sizes_.feed, got - at));
      clock_.Mark(TRoadPhase::Filter);
      words += tally(table, 1);
    }
    if (filter_.Ended()) return words;
    if (words > mostWords) ThrowTooManyItems();
    if (stop.stop_requested()) throw TStopped();
  }
}

}  // namespace contaparole
