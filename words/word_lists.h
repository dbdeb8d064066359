#pragma once

#include <memory>

#include "text_pool.h"
#include "word_list.h"

namespace contaparole {

// The program's words: the text pool and the three lists that share it.  It
// is made before the window and outlives it, so the list boxes that observe
// the lists never see them go first.
struct TWordLists {
  TWordLists()
      : Pool(std::make_shared<TTextPool>()),
        List_Parole_Singole(Pool),
        List_Parole_Ripetute(Pool),
        List_Conta_Parole_Ripetute(Pool) {}
  TWordLists(const TWordLists&) = delete;
  TWordLists& operator=(const TWordLists&) = delete;

  std::shared_ptr<TTextPool> Pool;
  TWordList List_Parole_Singole;         // left: single words
  TWordList List_Parole_Ripetute;        // middle: every loaded word
  TWordList List_Conta_Parole_Ripetute;  // right: "[ 003 ] casa"
};

}  // namespace contaparole
