#pragma once

#include <QFont>
#include <cstdint>
#include <vector>

#include "word_list.h"

namespace contaparole {

// The widest of the items an add brings, in TTextWidths' units and measured
// as it measures them, on the thread that prepares the add (a load's
// workers, many at once) instead of the window's: the advances of the
// characters below U+0250, which hold every letter a load can bring, are
// asked of the font here, on the window's thread; any other character is
// asked of font metrics of the measuring thread's own.
class TWidestPreview final : public TAddPreview {
 public:
  // `font` as the lists draw it (TTextWidths::TextFont).
  explicit TWidestPreview(const QFont& font);

  std::int64_t Of(TEntryRun added, const TTextPool& pool, const TParallelFor& parallel) const override;
  // Measuring in the same font.
  bool AnswersAs(const TAddPreview& other) const override;

 private:
  static constexpr char32_t kAsked = 0x250;
  const QFont font_;
  std::vector<int> advances_;  // of the characters below kAsked
};

}  // namespace contaparole
