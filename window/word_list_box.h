#pragma once

#include <QElapsedTimer>
#include <QListView>

#include "word_list.h"

namespace contaparole {

class TWordItemDelegate;
class TWordListModel;

// A sorted list box on screen: shows a TWordList, mirrors its selected item,
// and turns the user's mouse and keyboard actions into the list's selection
// and its click notification.
//
// The click notification is raised once when the user moves the selection
// (mouse or navigation keys), and once when a left press inside the items'
// area is released inside it and has not already raised it (a click below the
// last item, on the selected item, into an empty list).  A press released
// outside, the scroll bars and every change made through the TWordList raise
// nothing.
class TWordListBox : public QListView {
  Q_OBJECT

 public:
  TWordListBox(TWordList& list, QWidget* parent);

  TWordList& List() const { return list_; }
  TWordListModel* WordModel() const { return model_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void doItemsLayout() override;
  void keyboardSearch(const QString& search) override;
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event) const override;

 private:
  // Starts a left press; false (and the event taken) for any other button.
  bool startLeftPress(QMouseEvent* event);
  void onCurrentChanged(const QModelIndex& current);
  // Shows the list's selected item as the view's current and selected row.
  void showListSelection(bool scrollToIt);

  TWordList& list_;
  TWordListModel* model_;
  TWordItemDelegate* delegate_;
  int userInput_ = 0;          // > 0 while Qt handles the user's mouse or keys
  bool leftPress_ = false;     // a left press inside is waiting for its release
  bool pressClicked_ = false;  // that press already raised the notification
  bool mirroring_ = false;
  int keptScroll_ = -1;        // vertical position to restore after a reset
  QString typed_;              // the letters typed so far to find an item
  QElapsedTimer typedTimer_;
};

}  // namespace contaparole
