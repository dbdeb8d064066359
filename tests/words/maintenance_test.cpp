/*
 * Drives a fake form through its click handlers and checks what a user would see after deleting a
 * word, clearing everything or clicking a list. Each test builds its own form, so no selection or
 * caption carries over between tests. Tests that need words write a temporary file and open it
 * first, which fills the lists that the handlers then act on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_form.h"
#include "temp_file.h"

namespace contaparole {
namespace {

using namespace testing;  // TFakeForm, ItemsOf, TTempDir, Words

TEST(DeleteWordTest, WithoutASelectionShowsAMessage) {
  TFakeForm form;
  form.commands.B_Cancella_elementoClick();
  EXPECT_EQ(form.window.messages, Words{"Non hai selezionato alcun elemento!"});
}

TEST(DeleteWordTest, DeletesTheSelectedWordOnlyOnce) {
  TTempDir dir;
  TFakeForm form;
  form.Open(dir.Write("f", "a\nb\nc\nd\ne\n"));
  // Copied after the load, so the later comparison shows that deleting one word leaves every
  // caption as the load set it.
  const auto captions = form.window.captions;
  form.lists.List_Parole_Singole.SetItemIndex(2);
  form.commands.B_Cancella_elementoClick();
  // The extra parentheses keep the macro from splitting the braced list at its commas.
  EXPECT_EQ(ItemsOf(form.lists.List_Parole_Singole), (Words{"a", "b", "d", "e"}));
  EXPECT_EQ(form.lists.List_Parole_Singole.ItemIndex(), -1);
  EXPECT_EQ(form.lists.List_Parole_Ripetute.Count(), 5);
  EXPECT_EQ(form.window.captions, captions);
  // The first deletion left the index at -1, so this click finds nothing selected: it adds the
  // message and the count stays at 4.
  form.commands.B_Cancella_elementoClick();
  EXPECT_EQ(form.window.messages, Words{"Non hai selezionato alcun elemento!"});
  EXPECT_EQ(form.lists.List_Parole_Singole.Count(), 4);
}

TEST(ClearAllTest, EmptiesTheListsAndResetsTheCounters) {
  TTempDir dir;
  TFakeForm form;
  form.Open(dir.Write("f", "casa\ncasa\nmare\n"));
  form.commands.B_Elimina_doppioniClick();
  form.commands.B_Conta_ripetizioniClick();
  form.commands.List_Parole_RipetuteClick();
  form.commands.MenuItem4Click();
  // Counts cannot be negative, so a zero sum means that all three lists are empty.
  EXPECT_EQ(form.lists.List_Parole_Singole.Count() + form.lists.List_Parole_Ripetute.Count() +
                form.lists.List_Conta_Parole_Ripetute.Count(), 0);
  EXPECT_EQ(form.window.captions[TLabel::Lab_N_Parole_Caricate], "Numero parole iniziali: 0");
  EXPECT_EQ(form.window.captions[TLabel::Lab_Parole_Cancellate], "Numero parole cancellate: 0");
  EXPECT_EQ(form.window.captions[TLabel::Lab_Parole_residue], "Numero parole residue: 0");
  EXPECT_EQ(form.window.captions[TLabel::Label3], "Elemento selezionato n. : 3");  // readouts keep their text
  EXPECT_TRUE(form.window.contaRipetizioniEnabled);
  // The lists work as before after the clear.
  form.Open(dir.Write("g", "sole\n"));
  // A load merges into what the lists hold, so a word left over from the first file would show up
  // here.
  EXPECT_EQ(ItemsOf(form.lists.List_Parole_Ripetute), Words{"sole"});
  form.commands.B_Conta_ripetizioniClick();
  EXPECT_EQ(ItemsOf(form.lists.List_Conta_Parole_Ripetute), Words{"[ 001 ] sole"});
}

TEST(ClearAllTest, OnEmptyListsStillResetsTheCounters) {
  TFakeForm form;
  form.commands.MenuItem4Click();
  EXPECT_EQ(form.window.captions[TLabel::Lab_Parole_Cancellate], "Numero parole cancellate: 0");
}

TEST(ReadoutTest, ShowsTheOneBasedSelectedPosition) {
  TTempDir dir;
  TFakeForm form;
  form.commands.List_Parole_SingoleClick();
  EXPECT_EQ(form.window.captions[TLabel::Label2], "Elemento n. : 0");
  form.Open(dir.Write("f", "casa\nmare\n"));
  form.lists.List_Parole_Ripetute.SetItemIndex(0);
  form.commands.List_Parole_RipetuteClick();
  EXPECT_EQ(form.window.captions[TLabel::Label3], "Elemento selezionato n. : 1");
  // No count has run, so this list has no selection: index -1 reads as 0, just as index 0 reads as
  // 1 above.
  form.commands.List_Conta_Parole_RipetuteClick();
  EXPECT_EQ(form.window.captions[TLabel::Label5], "Elemento selezionato n. : 0");
}

}  // namespace
}  // namespace contaparole
