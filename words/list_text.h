#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "word_list.h"

namespace contaparole {

// The text of a list as it leaves the window ("Copia elenco", "Salva
// elenco…"): every item in the list's order, as UTF-8, each followed by LF
// (so an empty item is an empty line).  The left and the middle list, saved
// this way, load back as the same words; an item that holds a '?' of a
// repaired byte is the exception, since '?' is no letter.

// About how many bytes WriteListText hands over at a time.
inline constexpr std::size_t kListTextPiece = std::size_t{1} << 20;

// Hands the text over in pieces, in order: take(piece, items) gets each
// piece, which is valid during the call only, and how many items are whole
// in the pieces so far.  An item longer than a piece is handed over as it
// lies in the list, without a copy.  When take returns false nothing more
// is handed over and WriteListText returns false; true once every item was.
bool WriteListText(const TWordList& list,
                   const std::function<bool(std::string_view piece, std::int64_t items)>& take);

// Saves the text to `path` whole or not at all (TWholeFile).  goOn(items)
// is asked after each piece; when it says stop, `path` is left as it was
// and SaveListText returns false.  Failures throw EInOutError.
bool SaveListText(const TWordList& list, const std::string& path, const std::function<bool(std::int64_t items)>& goOn);

}  // namespace contaparole
