#pragma once

#include <string>
#include <vector>

#include "list_items.h"
#include "recorded_services.h"
#include "word_commands.h"

namespace contaparole::testing {

using TFakeServices = TRecordedServices;
using Words = std::vector<std::string>;

// The commands over their lists, with the window faked.
struct TFakeForm {
  TWordLists lists;
  TFakeServices window;
  TWordCommands commands{lists, window};

  // Loads `path` through the dialog as the user would.
  void Open(const std::string& path) {
    window.dialogAnswers.push_back(path);
    commands.MenuItem2Click();
  }
};

}  // namespace contaparole::testing
