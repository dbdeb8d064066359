#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace contaparole {

class TLineFilter;

// Reads the word file at `path` (UTF-8 path) through a large buffer and calls
// onWord once per line, with the line reduced to its valid bytes.
// Throws EInOutError when the file cannot be opened or a read fails; lines
// completed before a failed read have already been handed to onWord.  The file
// is closed on every way out.  A broken pipe counts as the end of the data.
void ReadWordFile(const std::string& path,
                  const std::function<void(std::string_view)>& onWord);

// ReadWordFile by blocks: onSize(bytes) first, with the file's size (0 when
// unknown, as for a pipe), then onBlock(filter) after each block read, where
// filter.WordCount() and filter.Word(i) are the lines completed so far that
// were not seen yet.  Errors as ReadWordFile.
void ReadWordBlocks(const std::string& path, const std::function<void(std::uint64_t)>& onSize,
                    const std::function<void(const TLineFilter&)>& onBlock);

}  // namespace contaparole
