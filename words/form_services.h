#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "load_progress.h"

namespace contaparole {

// The labels the commands write to.
enum class TLabel {
  Lab_N_Parole_Caricate,
  Lab_Parole_Cancellate,
  Lab_Parole_residue,
  Label2,
  Label3,
  Label5,
};

inline constexpr TLabel kCommandLabels[] = {
    TLabel::Lab_N_Parole_Caricate, TLabel::Lab_Parole_Cancellate, TLabel::Lab_Parole_residue,
    TLabel::Label2,                TLabel::Label3,                TLabel::Label5,
};

// The text a label shows when the window opens.
std::string InitialCaption(TLabel label);

// A load running on the workers, as the window follows it while it waits.
class TLoadWatch {
 public:
  virtual ~TLoadWatch() = default;
  // How far it has come; any thread.
  virtual TLoadProgress Progress() const = 0;
  // Asks it to stop, as "Annulla" does: it ends soon after, keeping nothing
  // of the file.  Any thread.
  virtual void Stop() = 0;
  // Calls `ended` once, on the thread that ends the load, or here and now
  // when it has ended already.  It may come after the caller has stopped
  // waiting, so it must own what it touches.
  virtual void WhenEnded(std::function<void()> ended) = 0;
};

// Whether a load has ended, for a thread that waits for it: shared with the
// load's WhenEnded, so that it outlives a waiter that leaves early.
class TLoadEnd {
 public:
  // Tells `load` to mark this when it ends.
  static std::shared_ptr<TLoadEnd> Of(TLoadWatch& load);
  // Waits up to `timeout`; whether it has ended.
  bool WaitFor(std::chrono::milliseconds timeout);
  void Wait();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool ended_ = false;
};

// Returns once `load` has ended, doing nothing meanwhile.
void WaitForLoad(TLoadWatch& load);

// What the commands need of the main window.  TForm1 provides it on screen;
// tests and the benchmark provide fakes, so the commands run without one.
class TFormServices {
 public:
  virtual ~TFormServices() = default;

  virtual void SetCaption(TLabel label, const std::string& text) = 0;
  virtual void SetContaRipetizioniEnabled(bool enabled) = 0;
  virtual void ShowMessage(const std::string& text) = 0;
  // OpenDialog1.Execute: true when the user confirmed a file.
  virtual bool ExecuteOpenDialog() = 0;
  // OpenDialog1.FileName: the full path, UTF-8.
  virtual std::string OpenDialogFileName() = 0;
  // Repaints the window's own surface now; the lists catch up later.
  virtual void Refresh() = 0;
  // Returns once the load of `fileName` has ended.  The load runs on the
  // workers meanwhile; the window goes on answering (it repaints, answers
  // the window manager and assistive technology) and may show how far the
  // load has come and let the user stop it.  No command runs inside: the
  // lists, the pool and the labels stay as they are until it returns.
  // Called on the commands' thread.  Without a window it just waits.
  virtual void AwaitLoad(const std::string& fileName, TLoadWatch& load);
};

}  // namespace contaparole
