#include "word_commands.h"

#include <cassert>
#include <exception>
#include <string>

#include "count_list.h"
#include "free_memory.h"
#include "load_run.h"
#include "parallel_on.h"
#include "road_phases.h"

namespace contaparole {

std::string InitialCaption(TLabel label) {
  switch (label) {
    case TLabel::Lab_N_Parole_Caricate: return "Numero parole iniziali: 0";
    // "eliminate" here and "cancellate" once a command has run: as designed.
    case TLabel::Lab_Parole_Cancellate: return "Numero parole eliminate: 0";
    case TLabel::Lab_Parole_residue: return "Numero parole residue: 0";
    // "N.: " before the first click and "n. : " after it: as designed.
    case TLabel::Label2: return "Elemento n. :";
    case TLabel::Label3:
    case TLabel::Label5: return "Elemento selezionato N.: ";
  }
  return {};
}

void TWordCommands::MenuItem2Click() {
  if (!form_.ExecuteOpenDialog()) {
    form_.ShowMessage("Operazione di apertura annullata");
    return;
  }
  LoadFile(form_.OpenDialogFileName());
}

void TWordCommands::LoadFile(const std::string& NOMEFILE) {
  lastLoad_.reset();
  lastLoad_ = std::make_unique<TLoadRun>(workers_, lists_, loadSettings_);
  TLoadRun& run = *lastLoad_;
  run.Start(NOMEFILE);
  // The window may show how far the load has come, and the user may stop it.
  // Should it fail to wait (out of memory), the load stops here first: no
  // command may run while a load reads the lists and the pool.
  try {
    form_.AwaitLoad(NOMEFILE, run);
  } catch (...) {
    run.Stop();
    run.Wait();
    throw;
  }
  run.Wait();
  switch (run.Outcome()) {
    case TLoadRun::TOutcome::Stopped:
      // Stopped by the user: nothing of this file is kept.
      form_.ShowMessage("Operazione di apertura annullata");
      return;
    case TLoadRun::TOutcome::Failed: std::rethrow_exception(run.TakeError());
    case TLoadRun::TOutcome::Loaded: break;
  }
  run.Commit();
  const std::exception_ptr partWay = run.TakeError();
  lastLoad_.reset();  // a load that kept its words leaves nothing to free
  // The lines read before a failed read stay loaded; the counter does not move.
  if (partWay) std::rethrow_exception(partWay);
  // No blank after "iniziali:" once words are loaded: as designed.
  form_.SetCaption(TLabel::Lab_N_Parole_Caricate,
             "Numero parole iniziali:" + std::to_string(lists_.List_Parole_Ripetute.Count()));
}

void TWordCommands::B_Elimina_doppioniClick() {
  const TRoadPhaseScope phase(TRoadPhase::Thin);
  if (lists_.List_Parole_Singole.Count() == 0) {
    form_.ShowMessage("ListBox vuoto!");
    return;
  }
  const int MAX = lists_.List_Parole_Singole.Count() - 1;
  if (MAX >= 1) {
    // Walking back from the end selects every item from MAX down to 1 and
    // deletes it when it equals the one before; the walk ends on item 1,
    // deleted (nothing selected) exactly when the first word was repeated.
    const bool firstRepeated = lists_.List_Parole_Singole.Items(0) == lists_.List_Parole_Singole.Items(1);
    lists_.List_Parole_Singole.KeepOneCopyEach();
    lists_.List_Parole_Singole.SetItemIndex(firstRepeated ? -1 : 1);
  }
  form_.SetContaRipetizioniEnabled(true);
  const int residue = lists_.List_Parole_Singole.Count();
  form_.SetCaption(TLabel::Lab_N_Parole_Caricate,
             "Numero parole iniziali:" + std::to_string(lists_.List_Parole_Ripetute.Count()));
  form_.SetCaption(TLabel::Lab_Parole_residue, "Numero parole residue: " + std::to_string(residue));
  form_.SetCaption(TLabel::Lab_Parole_Cancellate,
             "Numero parole cancellate: " + std::to_string(MAX - residue + 1));
}

void TWordCommands::B_Conta_ripetizioniClick() {
  const TRoadPhaseScope phase(TRoadPhase::Count);
  const int N_MAX_PAROLE_SINGOLE = lists_.List_Parole_Singole.Count() - 1;
  if (N_MAX_PAROLE_SINGOLE < 0) {
    form_.ShowMessage("Elenco parole vuoto!");
    return;
  }
  // Every copy of a left word gets an entry with the word's copies in the
  // middle list.
  // Its widest entry measured on the workers too.
  TWordList& counted = lists_.List_Conta_Parole_Ripetute;
  const TSharedEntries entries =
      CountListEntries(lists_.List_Parole_Singole, lists_.List_Parole_Ripetute, *lists_.Pool, workers_);
  const TParallelFor parallel = ParallelOn(workers_);
  counted.CommitAdd(counted.PrepareAdd(entries, counted.AddPreview().get(), &parallel));

  lists_.List_Parole_Singole.SetItemIndex(N_MAX_PAROLE_SINGOLE);
  if (lists_.List_Parole_Ripetute.Count() > 0)
    lists_.List_Parole_Ripetute.SetItemIndex(lists_.List_Parole_Ripetute.Count() - 1);
  form_.Refresh();
}

void TWordCommands::B_Cancella_elementoClick() {
  if (lists_.List_Parole_Singole.ItemIndex() < 0) {
    form_.ShowMessage("Non hai selezionato alcun elemento!");
    return;
  }
  lists_.List_Parole_Singole.DeleteSelected();
}

void TWordCommands::MenuItem4Click() {
  lists_.List_Parole_Singole.Clear();
  lists_.List_Parole_Ripetute.Clear();
  lists_.List_Conta_Parole_Ripetute.Clear();
  // No list holds a text now: start the pool afresh.
  assert(lists_.List_Parole_Singole.Count() == 0 && lists_.List_Parole_Ripetute.Count() == 0 &&
         lists_.List_Conta_Parole_Ripetute.Count() == 0);
  lists_.Pool->Clear();
  ReturnFreeMemory();
  form_.SetCaption(TLabel::Lab_N_Parole_Caricate, "Numero parole iniziali: 0");
  form_.SetCaption(TLabel::Lab_Parole_Cancellate, "Numero parole cancellate: 0");
  form_.SetCaption(TLabel::Lab_Parole_residue, "Numero parole residue: 0");
}

void TWordCommands::List_Parole_SingoleClick() {
  form_.SetCaption(TLabel::Label2, "Elemento n. : " + std::to_string(lists_.List_Parole_Singole.ItemIndex() + 1));
}

void TWordCommands::List_Parole_RipetuteClick() {
  form_.SetCaption(TLabel::Label3,
             "Elemento selezionato n. : " + std::to_string(lists_.List_Parole_Ripetute.ItemIndex() + 1));
}

void TWordCommands::List_Conta_Parole_RipetuteClick() {
  form_.SetCaption(TLabel::Label5, "Elemento selezionato n. : " +
                                 std::to_string(lists_.List_Conta_Parole_Ripetute.ItemIndex() + 1));
}

}  // namespace contaparole
