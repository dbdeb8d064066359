#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "form_services.h"

namespace contaparole::testing {

// The window's services without a screen: what the commands would show is
// recorded, and the open dialog answers from a queue.
class TRecordedServices : public TFormServices {
 public:
  std::map<TLabel, std::string> captions = [] {
    std::map<TLabel, std::string> initial;
    for (const TLabel label : kCommandLabels) initial[label] = InitialCaption(label);
    return initial;
  }();
  bool contaRipetizioniEnabled = false;
  std::vector<std::string> messages;
  // What the next Execute of the dialog returns; empty (or none) means Cancel.
  std::deque<std::string> dialogAnswers;
  std::string fileName;
  int refreshes = 0;
  // How far each load had come whenever the window looked (at its start,
  // every few milliseconds, and once it ended), and whether to let it go on
  // each time.
  std::vector<TLoadProgress> progress;
  std::function<bool(const TLoadProgress&)> goOn = [](const TLoadProgress&) { return true; };
  int loadsEnded = 0;
  // Set once the window has asked a load to stop.
  std::atomic<bool> stopAsked{false};

  void SetCaption(TLabel label, const std::string& text) override { captions[label] = text; }
  void SetContaRipetizioniEnabled(bool enabled) override { contaRipetizioniEnabled = enabled; }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  bool ExecuteOpenDialog() override {
    if (dialogAnswers.empty()) return false;
    const std::string answer = dialogAnswers.front();
    dialogAnswers.pop_front();
    if (answer.empty()) return false;
    fileName = answer;
    return true;
  }
  std::string OpenDialogFileName() override { return fileName; }
  void Refresh() override { ++refreshes; }
  void AwaitLoad(const std::string&, TLoadWatch& load) override {
    const std::shared_ptr<TLoadEnd> end = TLoadEnd::Of(load);
    bool stopped = false;
    do {
      if (stopped) continue;
      progress.push_back(load.Progress());
      if (!goOn(progress.back())) {
        load.Stop();
        stopped = true;
        stopAsked = true;
        stopAsked.notify_all();
      }
    } while (!end->WaitFor(std::chrono::milliseconds(5)));
    progress.push_back(load.Progress());
    ++loadsEnded;
  }
};

}  // namespace contaparole::testing
