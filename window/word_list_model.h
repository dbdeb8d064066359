#pragma once

#include <QAbstractListModel>

#include "text_width_meter.h"
#include "word_list.h"

namespace contaparole {

// A list box's model: answers from the TWordList on demand, so no text is
// kept twice, and follows the list's changes as its observer.  It also keeps
// the width of the widest item, for horizontal scrolling.
class TWordListModel : public QAbstractListModel, private TWordListObserver {
  Q_OBJECT

 public:
  TWordListModel(TWordList& list, const QFont& font, QObject* parent);
  ~TWordListModel() override;

  // Asked for every row whenever the view lays the list out: kept cheap.
  QModelIndex index(int row, int column = 0, const QModelIndex& parent = QModelIndex()) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // In pixels; never shrinks on a removal, 0 once the list is empty.
  int WidestText() const { return widestText_; }

 signals:
  // The list's selected item was assigned.
  void ListSelectionChanged();
  // Items came or went; the list's selection may have moved with them.
  void ListContentsChanged();
  void WidestTextChanged(int width);

 private:
  void BeforeReset() override;
  void AfterReset() override;
  void BeforeInsert(int index) override;
  void AfterInsert(int index) override;
  void BeforeRemove(int index) override;
  void AfterRemove(int index) override;
  void SelectionChanged() override;

  void setWidestText(int width);

  TWordList& list_;
  TTextWidthMeter meter_;
  int rows_ = 0;  // the list's Count as the view last heard of it
  int widestText_ = 0;
};

}  // namespace contaparole
