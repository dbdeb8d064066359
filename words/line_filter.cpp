#include "line_filter.h"

namespace contaparole {

TLineFilter::TLineFilter() {
  for (const char c : CARATTERI_VALIDI) kind_[static_cast<unsigned char>(c)] = Kind::Kept;
  for (const int c : {10, 13, 26}) kind_[c] = Kind::Special;
}

}  // namespace contaparole
