// What assistive technology sees of a TWordListBox: a table of one column,
// each row a list item with its text and its selected and focused state.
//
// A list may hold millions of rows, so nothing here walks them: the count,
// any row and the selected row are answered at once.  The box says it is a
// table, as Qt's own views of long lists do, and offers the table interface:
// a reader then tells its size from that interface in one call, where for a
// list it counts the items one by one (Orca 43 reads every child of a list,
// a few calls over the bus each, whenever the focus enters it: minutes for a
// million rows).  Qt's AT-SPI bridge also reports the selected rows in one
// call and tells readers that the box manages its descendants (they should
// not read every child).  The rows stay list items, so a reader speaks them
// and their place ("3 of 12") as in any list.
//
// A row's interface is made when it is asked for and stays registered until
// deleted, so the box keeps the most recent ones only (kKeptRows) and
// deletes the oldest, never the selected row's: a reader holds the focused,
// selected row as long as it is so.  A kept row follows its item as the box
// announces rows coming and going (modelChange: one event per change); a row
// that goes is deleted, and a change the box could not announce makes every
// kept row stale (ContentsGeneration), so no row ever answers for another.
//
// A row's name is its text, cut where a reader could still use it
// (ReadableItemText): a word may be hundreds of megabytes long, past what a
// message over the bus may carry.
#include "word_list_box_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <vector>

#include "readable_text.h"
#include "word_list_box.h"

namespace contaparole {

namespace {

// Row interfaces kept registered at most; older ones are deleted.
constexpr std::size_t kKeptRows = 256;

class TRowAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
 public:
  TRowAccessible(TWordListBox* box, int row) : box_(box), row_(row), generation_(box->ContentsGeneration()) {}

  int Row() const { return row_; }
  const TWordListBox* Box() const { return box_.data(); }
  // Its item has moved to `row` (the box announced the change).
  void MoveTo(int row) { row_ = row; }

  bool isValid() const override {
    return box_ && box_->ContentsGeneration() == generation_ && row_ < box_->List().Count();
  }
  // No object of its own: the registry would take it for the box's.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return box_ ? box_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(box_.data()); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Name || !isValid()) return {};
    const TWordList& list = box_->List();
    const TWordEntry entry = list.EntryAt(row_);
    return ReadableItemText(list.PrefixOf(entry), list.WordOf(entry));
  }
  void setText(QAccessible::Text, const QString&) override {}
  // Where the row really lies, also out of sight (a click on its centre
  // must not land on another row).  RowRect keeps a far row's top inside
  // half the int range, still wholly outside the viewport.
  QRect rect() const override {
    if (!isValid()) return {};
    const QRect row = box_->RowRect(row_);
    return QRect(box_->viewport()->mapToGlobal(row.topLeft()), row.size());
  }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    s.selectable = true;
    s.focusable = true;
    s.selected = isSelected();
    s.focused = box_->FocusedRow() == row_;
    if (!inSight()) {
      s.invisible = true;
      s.offscreen = true;
    }
    if (!box_->isEnabled()) s.disabled = true;
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TableCellInterface) return static_cast<QAccessibleTableCellInterface*>(this);
    return nullptr;
  }

  // As a cell of a table of one column.
  bool isSelected() const override { return isValid() && box_->List().ItemIndex() == row_; }
  QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
  QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  int columnIndex() const override { return 0; }
  int rowIndex() const override { return row_; }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QAccessibleInterface* table() const override { return parent(); }

 private:
  // Whether any part of the row shows in the viewport; in 64 bits, as a
  // row may lie 2^31 rows away.
  bool inSight() const {
    if (!box_->isVisible()) return false;
    const std::int64_t top = (std::int64_t{row_} - box_->TopRow()) * box_->RowHeight();
    return top < box_->viewport()->height() && top + box_->RowHeight() > 0;
  }

  QPointer<TWordListBox> box_;
  int row_;
  const std::uint64_t generation_;
};

class TListBoxAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
 public:
  explicit TListBoxAccessible(TWordListBox* box)
      : QAccessibleWidget(box, QAccessible::Table), generation_(box->ContentsGeneration()) {}
  ~TListBoxAccessible() override {
    // The box may be going already: its rows' ids are all that is left to do.
    for (const TKeptRow& kept : kept_) QAccessible::deleteAccessibleInterface(kept.id);
  }

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  int childCount() const override { return box()->List().Count(); }
  // O(kKeptRows).
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    if (generation_ != box()->ContentsGeneration()) forgetRows();
    const auto found = std::find_if(kept_.begin(), kept_.end(), [&](const TKeptRow& k) { return k.row == index; });
    if (found != kept_.end()) return QAccessible::accessibleInterface(found->id);
    auto* row = new TRowAccessible(box(), index);
    kept_.push_back({index, QAccessible::registerAccessibleInterface(row)});
    keepBounded();
    return row;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const auto* row = dynamic_cast<const TRowAccessible*>(child);
    return row && row->Box() == box() && row->isValid() ? row->Row() : -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const QPoint inside = box()->viewport()->mapFromGlobal(QPoint(x, y));
    if (!box()->viewport()->rect().contains(inside)) return nullptr;
    const int row = box()->RowAt(inside.y());
    return row < 0 ? nullptr : child(row);
  }
  QAccessibleInterface* focusChild() const override {
    const int row = box()->FocusedRow();
    return row >= 0 ? child(row) : nullptr;
  }

  // A table of one column, one row per item.
  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QAccessibleInterface* cellAt(int row, int column) const override { return column == 0 ? child(row) : nullptr; }
  int columnCount() const override { return 1; }
  int rowCount() const override { return childCount(); }
  int selectedCellCount() const override { return selectedRowCount(); }
  int selectedColumnCount() const override { return 0; }
  int selectedRowCount() const override { return box()->List().ItemIndex() >= 0 ? 1 : 0; }
  QString columnDescription(int) const override { return {}; }
  QString rowDescription(int) const override { return {}; }
  QList<QAccessibleInterface*> selectedCells() const override {
    const int row = box()->List().ItemIndex();
    if (row < 0) return {};
    return {child(row)};
  }
  QList<int> selectedColumns() const override { return {}; }
  QList<int> selectedRows() const override {
    const int row = box()->List().ItemIndex();
    if (row < 0) return {};
    return {row};
  }
  bool isColumnSelected(int) const override { return false; }
  bool isRowSelected(int row) const override { return row >= 0 && row == box()->List().ItemIndex(); }
  // Selecting is the user's, through the box; a reader only reads.
  bool selectRow(int) override { return false; }
  bool selectColumn(int) override { return false; }
  bool unselectRow(int) override { return false; }
  bool unselectColumn(int) override { return false; }

  // The box announces each change of rows once it has happened: the kept
  // rows follow their items, and those whose items went are deleted.
  void modelChange(QAccessibleTableModelChangeEvent* event) override {
    if (generation_ != box()->ContentsGeneration()) {
      forgetRows();
      return;
    }
    const int first = event->firstRow();
    const int last = event->lastRow();
    const int moved = last - first + 1;
    // A load keeps the selected item selected (see TWordList); the box still
    // tells the selected row as it was before the change.
    const int selectedBefore = box()->AnnouncedSelection();
    const int selectedAfter = box()->List().ItemIndex();
    std::vector<TKeptRow> staying;
    for (const TKeptRow& kept : kept_) {
      int row = kept.row;
      switch (event->modelChangeType()) {
        case QAccessibleTableModelChangeEvent::RowsInserted:
          if (row >= first) row += moved;
          break;
        case QAccessibleTableModelChangeEvent::RowsRemoved:
          if (row > last)
            row -= moved;
          else if (row >= first)
            row = -1;
          break;
        case QAccessibleTableModelChangeEvent::ModelReset:
          row = row == selectedBefore && selectedAfter >= 0 ? selectedAfter : -1;
          break;
        default:
          break;
      }
      TRowAccessible* const known = rowOf(kept.id);
      if (row < 0 || !known) {
        QAccessible::deleteAccessibleInterface(kept.id);
        continue;
      }
      known->MoveTo(row);
      staying.push_back({row, kept.id});
    }
    kept_ = std::move(staying);
  }

 private:
  struct TKeptRow {
    int row;
    QAccessible::Id id;
  };

  TWordListBox* box() const { return static_cast<TWordListBox*>(widget()); }

  static TRowAccessible* rowOf(QAccessible::Id id) {
    return dynamic_cast<TRowAccessible*>(QAccessible::accessibleInterface(id));
  }

  // The oldest go first, but never the selected row.
  void keepBounded() const {
    const int selected = box()->List().ItemIndex();
    while (kept_.size() > kKeptRows) {
      const auto oldest = std::find_if(kept_.begin(), kept_.end(), [&](const TKeptRow& k) { return k.row != selected; });
      QAccessible::deleteAccessibleInterface(oldest->id);
      kept_.erase(oldest);
    }
  }

  void forgetRows() const {
    for (const TKeptRow& kept : kept_) QAccessible::deleteAccessibleInterface(kept.id);
    kept_.clear();
    generation_ = box()->ContentsGeneration();
  }

  mutable std::vector<TKeptRow> kept_;  // oldest first, at most kKeptRows
  mutable std::uint64_t generation_;    // the box's when kept_ was last right
};

QAccessibleInterface* listBoxFactory(const QString& className, QObject* object) {
  if (className != QLatin1String(TWordListBox::staticMetaObject.className())) return nullptr;
  auto* box = qobject_cast<TWordListBox*>(object);
  return box ? new TListBoxAccessible(box) : nullptr;
}

}  // namespace

void InstallListBoxAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(listBoxFactory);
    return true;
  }();
  (void)installed;
}

}  // namespace contaparole
