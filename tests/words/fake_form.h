#pragma once

#include <map>
#include <string>
#include <vector>

#include "word_commands.h"

namespace contaparole::testing {

// The window's services, recorded instead of shown.
class TFakeServices : public TFormServices {
 public:
  std::map<TLabel, std::string> captions = [] {
    std::map<TLabel, std::string> initial;
    for (const TLabel label : kCommandLabels)
      initial[label] = InitialCaption(label);
    return initial;
  }();
  bool contaRipetizioniEnabled = false;
  std::vector<std::string> messages;
  // What the next Execute of the dialog returns; empty means Cancel.
  std::vector<std::string> dialogAnswers;
  std::string fileName;
  int refreshes = 0;

  void SetCaption(TLabel label, const std::string& text) override { captions[label] = text; }
  void SetContaRipetizioniEnabled(bool enabled) override { contaRipetizioniEnabled = enabled; }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  bool ExecuteOpenDialog() override {
    if (dialogAnswers.empty()) return false;
    const std::string answer = dialogAnswers.front();
    dialogAnswers.erase(dialogAnswers.begin());
    if (answer.empty()) return false;
    fileName = answer;
    return true;
  }
  std::string OpenDialogFileName() override { return fileName; }
  void Refresh() override { ++refreshes; }
};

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

  static std::vector<std::string> ItemsOf(const TWordList& list) {
    std::vector<std::string> items;
    for (int i = 0; i < list.Count(); ++i) items.push_back(list.Items(i));
    return items;
  }
};

}  // namespace contaparole::testing
