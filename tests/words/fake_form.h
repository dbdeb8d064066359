#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "list_items.h"
#include "load_ways.h"
#include "recorded_services.h"
#include "word_commands.h"

namespace contaparole::testing {

using TFakeServices = TRecordedServices;
using Words = std::vector<std::string>;

// The commands over their lists, with the window faked.
struct TFakeForm {
  TWordLists lists;
  TFakeServices window;
  TWordCommands commands;

  explicit TFakeForm(std::size_t workers = TWorkers::ForThisProcess()) : commands(lists, window, workers) {}
  explicit TFakeForm(const TLoadWay& way) : TFakeForm(way.workers) { commands.SetLoadSettings(way.settings); }

  // Loads `path` through the dialog as the user would.
  void Open(const std::string& path) {
    window.dialogAnswers.push_back(path);
    commands.MenuItem2Click();
  }
};

}  // namespace contaparole::testing
