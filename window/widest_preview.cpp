#include "widest_preview.h"

#include <QFontMetricsF>
#include <algorithm>
#include <optional>
#include <unordered_map>

#include "count_entry.h"
#include "text_widths.h"

namespace contaparole {

namespace {

constexpr std::size_t kItemsPerTask = std::size_t{1} << 14;

}  // namespace

TWidestPreview::TWidestPreview(const QFont& font) : font_(font), advances_(kAsked) {
  const QFontMetricsF metrics(font_);
  for (char32_t c = 0; c < kAsked; ++c) advances_[c] = TTextWidths::UnitsOf(metrics, c);
}

bool TWidestPreview::AnswersAs(const TAddPreview& other) const {
  if (&other == this) return true;
  const auto* widest = dynamic_cast<const TWidestPreview*>(&other);
  return widest && widest->font_ == font_;
}

std::int64_t TWidestPreview::Of(TEntryRun added, const TTextPool& pool, const TParallelFor& parallel) const {
  const std::size_t tasks = (added.size() + kItemsPerTask - 1) / kItemsPerTask;
  // A load into empty lists brings its new texts, each once and uncounted:
  // their ids are one run.  Measured in the order of their ids, the texts
  // are read where they lie, one after the other, instead of all over the
  // pool in the order of the list.
  struct TIds {
    TTextId lowest = kNoText, highest = 0;
    bool counted = false;
  };
  std::vector<TIds> ids(tasks);
  parallel(tasks, [&](std::size_t task) {
    TIds& mine = ids[task];
    const std::size_t end = std::min(added.size(), (task + 1) * kItemsPerTask);
    for (std::size_t i = task * kItemsPerTask; i < end; ++i) {
      const TWordEntry e = added[i];
      mine.lowest = std::min(mine.lowest, e.text);
      mine.highest = std::max(mine.highest, e.text);
      mine.counted |= e.number != kNotCounted;
    }
  });
  TIds all;
  for (const TIds& mine : ids) {
    all.lowest = std::min(all.lowest, mine.lowest);
    all.highest = std::max(all.highest, mine.highest);
    all.counted |= mine.counted;
  }
  // The entries are distinct texts: as many ids as the run holds are the run.
  const bool byId = !all.counted && !added.empty() && all.highest - all.lowest + 1 == added.size();
  std::vector<std::int64_t> widest(tasks, 0);
  parallel(tasks, [&](std::size_t task) {
    // Made on this thread only when a character past the table comes.
    std::optional<QFontMetricsF> metrics;
    std::unordered_map<char32_t, int> asked;
    const auto advance = [&](char32_t c) {
      if (c < kAsked) return advances_[c];
      if (const auto known = asked.find(c); known != asked.end()) return known->second;
      if (!metrics) metrics.emplace(font_);
      return asked.emplace(c, TTextWidths::UnitsOf(*metrics, c)).first->second;
    };
    std::int64_t most = 0;
    const std::size_t begin = task * kItemsPerTask;
    const std::size_t end = std::min(added.size(), begin + kItemsPerTask);
    if (byId) {
      for (std::size_t i = begin; i < end; ++i)
        most = std::max(most, SumOfAdvances(pool.View(static_cast<TTextId>(all.lowest + i)), advance));
      widest[task] = most;
      return;
    }
    std::uint32_t lastNumber = kNotCounted;
    std::int64_t prefix = 0;
    for (std::size_t i = begin; i < end; ++i) {
      const TWordEntry e = added[i];
      if (e.number != lastNumber) {
        lastNumber = e.number;
        prefix = e.number == kNotCounted ? 0 : SumOfAdvances(CountPrefix(e.number), advance);
      }
      most = std::max(most, prefix + SumOfAdvances(pool.View(e.text), advance));
    }
    widest[task] = most;
  });
  return widest.empty() ? 0 : *std::max_element(widest.begin(), widest.end());
}

}  // namespace contaparole
