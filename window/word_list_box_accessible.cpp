// What assistive technology sees of a TWordListBox: a list, each row a list
// item with its text and its selected and focused state.
//
// A list may hold millions of rows, so nothing here walks them: the count,
// any row and the selected row are answered at once.  The list also offers
// the table interface, through which Qt's AT-SPI bridge reports the selected
// rows in one call and tells readers that the list manages its descendants
// (they should not read every child).  A row's interface is made when it is
// asked for; Qt's registry keeps it until deleted, so the list keeps the ids
// of the most recent ones only and deletes the oldest, and drops them all
// when rows come or go (a row is known by its index).
#include "word_list_box_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <deque>
#include <unordered_map>

#include "word_list_box.h"

namespace contaparole {

namespace {

// Row interfaces kept registered at most; older ones are deleted.
constexpr std::size_t kKeptRows = 256;

class TRowAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
 public:
  TRowAccessible(TWordListBox* box, int row) : box_(box), row_(row), generation_(box->ContentsGeneration()) {}

  int Row() const { return row_; }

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
    return QString::fromStdString(box_->List().Items(row_));
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return {};
    const QRect row = box_->RowRect(row_).intersected(box_->viewport()->rect());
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
    s.focused = s.selected && box_->hasFocus();
    const int top = box_->TopRow();
    if (row_ < top || row_ >= top + box_->RowsInSight() + 1) {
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
  QPointer<TWordListBox> box_;
  const int row_;
  const std::uint64_t generation_;
};

class TListBoxAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
 public:
  explicit TListBoxAccessible(TWordListBox* box) : QAccessibleWidget(box, QAccessible::List) {}
  ~TListBoxAccessible() override {
    // The box may be going already: its rows' ids are all that is left to do.
    for (const auto& [row, id] : ids_) QAccessible::deleteAccessibleInterface(id);
  }

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  int childCount() const override { return box()->List().Count(); }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    if (generation_ != box()->ContentsGeneration()) forgetRows();
    if (const auto found = ids_.find(index); found != ids_.end()) return QAccessible::accessibleInterface(found->second);
    auto* row = new TRowAccessible(box(), index);
    const QAccessible::Id id = QAccessible::registerAccessibleInterface(row);
    ids_.emplace(index, id);
    order_.push_back(index);
    // The oldest go first: an id just handed out may still be in use.
    while (order_.size() > kKeptRows) {
      const auto oldest = ids_.find(order_.front());
      QAccessible::deleteAccessibleInterface(oldest->second);
      ids_.erase(oldest);
      order_.pop_front();
    }
    return row;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child || child->role() != QAccessible::ListItem) return -1;
    const auto* row = static_cast<const TRowAccessible*>(child);
    return row->isValid() && row->parent() == static_cast<const QAccessibleInterface*>(this) ? row->Row() : -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const QPoint inside = box()->viewport()->mapFromGlobal(QPoint(x, y));
    if (!box()->viewport()->rect().contains(inside)) return nullptr;
    const int row = box()->RowAt(inside.y());
    return row < 0 ? nullptr : child(row);
  }
  QAccessibleInterface* focusChild() const override {
    const int row = box()->List().ItemIndex();
    return box()->hasFocus() && row >= 0 ? child(row) : nullptr;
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
  void modelChange(QAccessibleTableModelChangeEvent*) override { forgetRows(); }

 private:
  TWordListBox* box() const { return static_cast<TWordListBox*>(widget()); }

  void forgetRows() const {
    for (const auto& [row, id] : ids_) QAccessible::deleteAccessibleInterface(id);
    ids_.clear();
    order_.clear();
    generation_ = box()->ContentsGeneration();
  }

  mutable std::unordered_map<int, QAccessible::Id> ids_;  // row -> its registered interface
  mutable std::deque<int> order_;                         // rows, oldest first
  mutable std::uint64_t generation_ = 0;
};

QAccessibleInterface* listBoxFactory(const QString& className, QObject* object) {
  if (className == QLatin1String(TWordListBox::staticMetaObject.className()) && object && object->isWidgetType())
    return new TListBoxAccessible(static_cast<TWordListBox*>(object));
  return nullptr;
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
