#pragma once

namespace contaparole {

// Makes every TWordListBox answer assistive technology as a list whose rows
// are list items (see word_list_box_accessible.cpp).  Safe to call often.
void InstallListBoxAccessibility();

}  // namespace contaparole
