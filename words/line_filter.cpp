#include "line_filter.h"

namespace contaparole {

TLineFilter::TLineFilter() {
  for (const char c : CARATTERI_VALIDI) valid_[static_cast<unsigned char>(c)] = true;
}

}  // namespace contaparole
