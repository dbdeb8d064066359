#include "word_list_box.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QScrollBar>

#include "collation.h"
#include "word_item_delegate.h"
#include "word_list_model.h"

namespace contaparole {

namespace {

// Marks the span in which the view's selection changes come from the user.
class TUserInput {
 public:
  explicit TUserInput(int& depth) : depth_(depth) { ++depth_; }
  ~TUserInput() { --depth_; }
  TUserInput(const TUserInput&) = delete;
  TUserInput& operator=(const TUserInput&) = delete;

 private:
  int& depth_;
};

}  // namespace

TWordListBox::TWordListBox(TWordList& list, QWidget* parent)
    : QListView(parent),
      list_(list),
      model_(new TWordListModel(list, font(), this)),
      delegate_(new TWordItemDelegate(this)) {
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setItemDelegate(delegate_);
  setModel(model_);

  connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { onCurrentChanged(current); });
  connect(model_, &TWordListModel::ListSelectionChanged, this,
          [this] { showListSelection(userInput_ == 0); });
  connect(model_, &TWordListModel::ListContentsChanged, this,
          [this] { showListSelection(false); });
  connect(model_, &TWordListModel::WidestTextChanged, delegate_, &TWordItemDelegate::SetTextWidth);
  connect(model_, &QAbstractItemModel::modelAboutToBeReset, this,
          [this] { keptScroll_ = verticalScrollBar()->value(); });
}

bool TWordListBox::startLeftPress(QMouseEvent* event) {
  // Only the left button selects, as in a list box of the desktop.
  if (event->button() != Qt::LeftButton) {
    event->accept();
    return false;
  }
  leftPress_ = true;
  pressClicked_ = false;
  return true;
}

void TWordListBox::mousePressEvent(QMouseEvent* event) {
  if (!startLeftPress(event)) return;
  TUserInput input(userInput_);
  QListView::mousePressEvent(event);
}

void TWordListBox::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double click is a click of its own.
  if (!startLeftPress(event)) return;
  TUserInput input(userInput_);
  QListView::mouseDoubleClickEvent(event);
}

void TWordListBox::mouseMoveEvent(QMouseEvent* event) {
  TUserInput input(userInput_);
  QListView::mouseMoveEvent(event);
}

void TWordListBox::timerEvent(QTimerEvent* event) {
  // Scrolling while the user drags past the edge moves the selection too.
  TUserInput input(userInput_);
  QListView::timerEvent(event);
}

void TWordListBox::mouseReleaseEvent(QMouseEvent* event) {
  {
    TUserInput input(userInput_);
    QListView::mouseReleaseEvent(event);
  }
  if (event->button() != Qt::LeftButton || !leftPress_) return;
  leftPress_ = false;
  const bool inside = viewport()->rect().contains(event->position().toPoint());
  if (inside && !pressClicked_) list_.Click();
  pressClicked_ = false;
}

void TWordListBox::keyPressEvent(QKeyEvent* event) {
  TUserInput input(userInput_);
  QListView::keyPressEvent(event);
}

void TWordListBox::focusInEvent(QFocusEvent* event) {
  QListView::focusInEvent(event);
  // Qt makes the first row current on focus; the list's selection stays as it is.
  showListSelection(false);
}

QItemSelectionModel::SelectionFlags TWordListBox::selectionCommand(const QModelIndex& index,
                                                                   const QEvent* event) const {
  const auto flags = QListView::selectionCommand(index, event);
  // A list box with one selection keeps its item selected: Ctrl+click and
  // Ctrl+Space do not take it away.
  if (flags.testAnyFlags(QItemSelectionModel::Deselect | QItemSelectionModel::Toggle))
    return QItemSelectionModel::NoUpdate;
  return flags;
}

void TWordListBox::doItemsLayout() {
  QListView::doItemsLayout();
  if (keptScroll_ >= 0) {
    verticalScrollBar()->setValue(keptScroll_);
    keptScroll_ = -1;
  }
}

void TWordListBox::keyboardSearch(const QString& search) {
  // Qt's own search reads the rows one by one; the list is sorted, so the
  // first item not before the typed letters is found in O(log n).
  if (search.isEmpty() || list_.Count() == 0) return;
  if (!typedTimer_.isValid() || typedTimer_.elapsed() > QApplication::keyboardInputInterval())
    typed_.clear();
  typedTimer_.start();
  typed_ += search;
  const std::string key = typed_.toStdString();
  int first = 0, last = list_.Count();
  while (first < last) {
    const int middle = first + (last - first) / 2;
    if (CompareTexts(list_.Items(middle), key) < 0)
      first = middle + 1;
    else
      last = middle;
  }
  setCurrentIndex(model_->index(std::min(first, list_.Count() - 1)));
}

void TWordListBox::onCurrentChanged(const QModelIndex& current) {
  if (mirroring_ || userInput_ == 0 || !current.isValid()) return;
  if (current.row() == list_.ItemIndex()) return;
  list_.SetItemIndex(current.row());  // the list tells the view back: showListSelection
  if (leftPress_) pressClicked_ = true;
  list_.Click();
}

void TWordListBox::showListSelection(bool scrollToIt) {
  QScopedValueRollback<bool> guard(mirroring_, true);
  QItemSelectionModel* selection = selectionModel();
  const int row = list_.ItemIndex();
  if (row < 0) {
    if (selection->currentIndex().isValid() || selection->hasSelection()) selection->clear();
    return;
  }
  const QModelIndex index = model_->index(row);
  if (selection->currentIndex() != index || !selection->isSelected(index)) {
    // Qt would scroll to every new current row; only an assigned selection does.
    const bool autoScroll = hasAutoScroll();
    setAutoScroll(false);
    selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    setAutoScroll(autoScroll);
  }
  if (scrollToIt) scrollTo(index);
}

}  // namespace contaparole
