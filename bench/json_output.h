#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "headless_form.h"

// Written by hand, on purpose: the output is three arrays of strings and one
// object, streamed in pieces because the lists run to millions of items.  A
// JSON library (Debian's nlohmann-json3-dev, say) would build the whole
// document in memory first and add a build dependency for what one escaping
// function does here.
namespace contaparole {

// Appends `text` (UTF-8) as a JSON string literal: quotes, backslash and the
// control bytes escaped, everything else as it is.
void AppendJsonString(std::string& out, std::string_view text);

// Writes the form's state as one JSON object: the three lists in list order,
// the three counter labels and the messages shown.
void WriteFormJson(const THeadlessForm& form, std::FILE* out);

}  // namespace contaparole
