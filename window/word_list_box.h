#pragma once

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QBasicTimer>
#include <QElapsedTimer>
#include <cstdint>
#include <memory>

#include "font_widths.h"
#include "text_widths.h"
#include "word_list.h"

class QStyleOptionViewItem;

namespace contaparole {

class TListMenu;

// A sorted list box on screen over a TWordList.  It keeps nothing per row:
// the number of rows, the selection and the texts in sight are read from the
// list whenever they are needed, and the geometry is computed (row r lies at
// (r - TopRow()) * RowHeight()).  A paint touches the rows in sight, and of
// each row only the characters in sight.  A row is painted as the style
// paints an item of Qt's own list view, highlighted from edge to edge, with
// the focus shown on the selected row (on the first when none is).
//
// The vertical scroll bar counts rows, the horizontal one pixels up to the
// widest item (Left and Right move it, as in Qt's own list view).  The widest
// item's width follows the list: it grows with the words that come in, stays
// when a single item goes (finding the next widest would mean reading every
// item), and starts again from 0 when the list is emptied.  Widths are
// measured as the box draws (TTextWidths), so the end of every text can be
// scrolled into sight, up to the horizontal bar's limit of 2^31 - 1 pixels:
// the end of a text wider than that (some 300 million letters) stays out of
// reach, while its row is still painted and highlighted right.
//
// The list's notifications never throw: a failure (out of memory) leaves the
// box to catch up from the event loop, soon after; a paint draws what the
// box knows and never catches up itself.
//
// The right button, the Menu key and Shift+F10 open the box's context menu
// (ContextMenu(): copy the selected item or every item, save them), from
// the keyboard at the selected row.  The right button selects nothing.
//
// Clicked() is raised in answer to the user only: once when the user moves
// the selection (mouse or navigation keys, typing an item's first letters),
// and once when a left press inside the box is released inside it and has
// not already raised it (a click below the last item, on the selected item,
// into an empty list).  A press released outside, the scroll bars and every
// change made through the TWordList raise nothing.
class TWordListBox : public QAbstractScrollArea, private TWordListObserver {
  Q_OBJECT

 public:
  // `list` must outlive the box; the boxes of one window share `widths`
  // (of the list's pool).
  TWordListBox(TWordList& list, std::shared_ptr<TFontWidths> widths, QWidget* parent);
  ~TWordListBox() override;

  TWordList& List() const { return list_; }
  TListMenu* ContextMenu() const { return menu_; }

  int RowHeight() const { return rowHeight_; }
  // The first row in sight: the vertical scroll bar's value.
  int TopRow() const;
  // The rows that fit wholly into the viewport (at least 1).
  int RowsInSight() const;
  // The row at viewport height y, or -1 below the last item.
  int RowAt(int y) const;
  // Where row r lies in the viewport (also when out of sight); an edge
  // beyond 2^30 pixels from the viewport is clamped there.
  QRect RowRect(int row) const;
  // In pixels, the text alone, rounded up.
  std::int64_t WidestText() const;
  // The font the texts are drawn and measured with.
  const QFont& TextFont() const { return widths_->Font(); }
  // Changes whenever rows come or go and assistive technology may not have
  // been told (none listens, or telling it failed), so that whoever keeps
  // something per row (the accessible rows) can tell that it is stale.
  std::uint64_t ContentsGeneration() const { return contentsGeneration_; }
  // The selected row as assistive technology was last told of it, following
  // its item; while the box announces a change of rows, still the row before
  // the change.
  int AnnouncedSelection() const { return announcedSelection_; }
  // The row that has the focus for assistive technology, or -1: the
  // selected row while the box has the focus, but none while a left press
  // that moved the selection is held (see announceSelection).
  int FocusedRow() const;

 signals:
  void Clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  // The list's notifications: cheap, and never throwing (a failure only
  // leaves the box to catch up soon after).
  void BeforeReset() noexcept override;
  void AfterReset(TResetKind kind, TEntryRun added, std::int64_t preview) noexcept override;
  std::shared_ptr<const TAddPreview> AddPreview() const override { return widths_->Preview(); }
  void AfterInsert(int index) noexcept override;
  void AfterRemove(int index) noexcept override;
  void SelectionChanged() noexcept override;
  template <class Work>
  void guarded(Work&& work) noexcept;
  void contentsChanged();
  void catchUp();
  void requestCatchUp() noexcept;

  // Selects `row` for the user and raises Clicked() when the selection moved.
  void selectForUser(int row);
  void openMenu(const QPoint& globalPos, bool fromKeyboard);
  bool startLeftPress(QMouseEvent* event);
  void dragTo(int y);
  void findTyped(const QString& text);
  void ensureVisible(int row);
  void measureRows();
  void updateScrollBars();
  int textMargin() const;
  std::int64_t contentWidth() const;
  QStyleOptionViewItem rowOption() const;
  void announceRows(QAccessibleTableModelChangeEvent::ModelChangeType change, int first = -1,
                    int last = -1) noexcept;
  void announceSelection(int previous);
  void announceFocus();
  // The left button is up (or its release went elsewhere).
  void endPress();

  TWordList& list_;
  TListMenu* const menu_;
  const std::shared_ptr<TFontWidths> fontWidths_;
  std::shared_ptr<TTextWidths> widths_;  // of the box's font
  int rowHeight_ = 1;
  std::int64_t widestText_ = 0;  // in TTextWidths' units
  std::uint64_t contentsGeneration_ = 0;
  bool stale_ = false;         // a notification failed: catch up soon
  QBasicTimer catchUp_;
  QBasicTimer followPool_;  // a clear may free the pool: its widths go too
  bool ensurePending_ = false;  // bring the selection into sight once shown
  bool pointing_ = false;       // the mouse selects: the rows stay where the pointer is
  int announcedSelection_ = -1;
  int rowsBeforeReset_ = 0;
  bool leftPress_ = false;     // a left press inside is waiting for its release
  bool pressClicked_ = false;  // that press already raised Clicked()
  bool focusAfterPress_ = false;  // that press moved the selection: focus it at the release
  QBasicTimer dragScroll_;     // while a drag holds the pointer above or below
  QString typed_;              // the letters typed so far to find an item
  QElapsedTimer typedTimer_;
};

}  // namespace contaparole
