#include "word_list_box.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <algorithm>
#include <climits>

#include "list_menu.h"
#include "word_list_box_accessible.h"

namespace contaparole {

namespace {

constexpr int kDragScrollMs = 50;

}  // namespace

TWordListBox::TWordListBox(TWordList& list, std::shared_ptr<TFontWidths> widths, QWidget* parent)
    : QAbstractScrollArea(parent),
      list_(list),
      menu_(new TListMenu(this)),
      fontWidths_(std::move(widths)),
      widths_(fontWidths_->For(font())) {
  InstallListBoxAccessibility();
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  measureRows();
  // What the list holds already, as if it had just come in.
  list_.ForEachEntry([&](const TWordEntry& e) { widestText_ = std::max(widestText_, widths_->Width(e)); });
  announcedSelection_ = list_.ItemIndex();
  list_.SetObserver(this);
  updateScrollBars();
}

TWordListBox::~TWordListBox() { list_.SetObserver(nullptr); }

// Geometry --------------------------------------------------------------

int TWordListBox::TopRow() const { return verticalScrollBar()->value(); }

int TWordListBox::RowsInSight() const { return std::max(1, viewport()->height() / rowHeight_); }

int TWordListBox::RowAt(int y) const {
  if (y < 0) return -1;
  const std::int64_t row = std::int64_t{TopRow()} + y / rowHeight_;
  return row < list_.Count() ? static_cast<int>(row) : -1;
}

QRect TWordListBox::RowRect(int row) const {
  // A row spans the widest text or the viewport; edges far out of sight are
  // clamped, so that the part in sight stays where it is at any width.
  const auto clamped = [](std::int64_t x) {
    return static_cast<int>(std::clamp<std::int64_t>(x, INT_MIN / 2, INT_MAX / 2));
  };
  const std::int64_t left = -std::int64_t{horizontalScrollBar()->value()};
  const std::int64_t right = std::max<std::int64_t>(viewport()->width(), left + contentWidth());
  const std::int64_t top = (std::int64_t{row} - TopRow()) * rowHeight_;
  return {QPoint(clamped(left), clamped(top)), QPoint(clamped(right) - 1, clamped(top) + rowHeight_ - 1)};
}

std::int64_t TWordListBox::WidestText() const {
  return (widestText_ + TTextWidths::kUnitsPerPixel - 1) / TTextWidths::kUnitsPerPixel;
}

std::int64_t TWordListBox::contentWidth() const { return WidestText() + 2 * textMargin(); }

int TWordListBox::textMargin() const {
  // The margin the style keeps on each side of an item's text.
  return style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
}

QStyleOptionViewItem TWordListBox::rowOption() const {
  QStyleOptionViewItem option;
  option.initFrom(this);
  option.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
  option.widget = this;
  option.font = font();
  option.fontMetrics = fontMetrics();
  option.features = QStyleOptionViewItem::HasDisplay;
  option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
  option.textElideMode = Qt::ElideNone;
  option.viewItemPosition = QStyleOptionViewItem::OnlyOne;
  // A row has no decoration: its text takes the whole row, and so does the
  // highlight, also in styles that highlight only an item's text.
  option.showDecorationSelected = true;
  return option;
}

void TWordListBox::measureRows() {
  // The standard item height of the font, as the style sizes a text item.
  QStyleOptionViewItem option = rowOption();
  option.text = QStringLiteral("Xg");
  rowHeight_ = std::max(1, style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height());
}

void TWordListBox::updateScrollBars() {
  const int rows = RowsInSight();
  QScrollBar* vertical = verticalScrollBar();
  vertical->setRange(0, std::max(0, list_.Count() - rows));
  vertical->setPageStep(rows);
  vertical->setSingleStep(1);
  const int width = viewport()->width();
  QScrollBar* horizontal = horizontalScrollBar();
  horizontal->setRange(0, static_cast<int>(std::clamp<std::int64_t>(contentWidth() - width, 0, INT_MAX)));
  horizontal->setPageStep(std::max(1, width));
  horizontal->setSingleStep(std::max(1, fontMetrics().averageCharWidth() * 2));
}

void TWordListBox::ensureVisible(int row) {
  // Hidden, the viewport does not have its size yet.
  if (!isVisible()) {
    ensurePending_ = true;
    return;
  }
  const int top = TopRow();
  const int rows = RowsInSight();
  if (row < top)
    verticalScrollBar()->setValue(row);
  else if (row >= top + rows)
    verticalScrollBar()->setValue(row - rows + 1);
}

// Painting --------------------------------------------------------------

void TWordListBox::paintEvent(QPaintEvent* event) {
  // What a failed notification missed is caught up outside the paint: an
  // error there would open a box from inside a paint.
  if (stale_) requestCatchUp();
  const int count = list_.Count();
  const QRect area = event->rect();
  const int first = RowAt(std::max(0, area.top()));
  if (first < 0) return;
  const int last = static_cast<int>(
      std::min<std::int64_t>(count - 1, std::int64_t{TopRow()} + area.bottom() / rowHeight_));

  QPainter painter(viewport());
  painter.setFont(TextFont());
  QStyleOptionViewItem option = rowOption();
  const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                     : (option.state & QStyle::State_Active) ? QPalette::Normal
                                                                             : QPalette::Inactive;
  const QStyle::State rowState = option.state;
  const int margin = textMargin();
  const QFontMetrics metrics(TextFont());
  const int selected = list_.ItemIndex();
  // As in Qt's own list view: the focus shows on the current row, which is
  // the selected one, or the first, where the navigation keys start.
  const int focused = hasFocus() ? std::max(selected, 0) : -1;
  const std::int64_t textLeft = -std::int64_t{horizontalScrollBar()->value()} + margin;
  constexpr std::int64_t unit = TTextWidths::kUnitsPerPixel;
  try {
    for (int row = first; row <= last; ++row) {
      const TWordEntry& entry = list_.EntryAt(row);
      option.rect = RowRect(row);
      option.state = rowState;
      if (row == selected) option.state |= QStyle::State_Selected;
      if (row == focused) option.state |= QStyle::State_HasFocus;
      // The row as the style paints an item (background, highlight, focus),
      // with no text: the style would lay out the whole of it.
      style()->drawControl(QStyle::CE_ItemViewItem, &option, &painter, this);

      // Only the characters in sight are drawn: a text may be megabytes
      // long.  They go where Qt's layout of the whole text would put them:
      // at the fraction of a pixel where the measure says the first starts.
      const TTextWidths::TSlice slice = widths_->Slice(list_, entry, (area.left() - textLeft) * unit,
                                                       (std::int64_t{area.right()} + 1 - textLeft) * unit);
      painter.setPen(option.palette.color(group, row == selected ? QPalette::HighlightedText : QPalette::Text));
      const int baseline = option.rect.top() + (rowHeight_ - metrics.height()) / 2 + metrics.ascent();
      const double x = static_cast<double>(textLeft) + static_cast<double>(slice.x) / unit;
      painter.drawText(QPointF(x, baseline), slice.text);
    }
  } catch (...) {
    // Measuring a text ran out of memory: the rows painted stay, the box
    // tries again from the event loop.
    stale_ = true;
    requestCatchUp();
  }
}

void TWordListBox::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  updateScrollBars();
}

void TWordListBox::showEvent(QShowEvent* event) {
  QAbstractScrollArea::showEvent(event);
  updateScrollBars();
  if (!ensurePending_) return;
  ensurePending_ = false;
  if (list_.ItemIndex() >= 0) ensureVisible(list_.ItemIndex());
}

void TWordListBox::scrollContentsBy(int, int) { viewport()->update(); }

void TWordListBox::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  switch (event->type()) {
    case QEvent::FontChange:
      widths_ = fontWidths_->For(font());
      [[fallthrough]];
    case QEvent::StyleChange:
      measureRows();
      catchUp();
      break;
    case QEvent::EnabledChange:
    case QEvent::ActivationChange:
    case QEvent::PaletteChange:
      viewport()->update();
      break;
    default:
      break;
  }
}

// Following the list ----------------------------------------------------

template <class Work>
void TWordListBox::guarded(Work&& work) noexcept {
  try {
    work();
  } catch (...) {
    // Out of memory, most likely: the list is right, the box catches up
    // soon after, from the event loop (or, should even that request fail,
    // when it paints next).
    stale_ = true;
    requestCatchUp();
    try {
      viewport()->update();
    } catch (...) {
    }
  }
}

void TWordListBox::requestCatchUp() noexcept {
  try {
    if (!catchUp_.isActive()) catchUp_.start(0, this);
  } catch (...) {
    // The next paint asks again.
  }
}

void TWordListBox::contentsChanged() {
  updateScrollBars();
  viewport()->update();
}

void TWordListBox::catchUp() {
  std::int64_t widest = 0;
  list_.ForEachEntry([&](const TWordEntry& e) { widest = std::max(widest, widths_->Width(e)); });
  widestText_ = widest;
  // A change may have gone unannounced: rows known by index are stale.
  if (stale_) ++contentsGeneration_;
  stale_ = false;
  contentsChanged();
}

void TWordListBox::BeforeReset() noexcept { rowsBeforeReset_ = list_.Count(); }

void TWordListBox::AfterReset(TResetKind kind, TEntryRun added, std::int64_t preview) noexcept {
  guarded([&] {
    if (kind == TResetKind::Cleared) {
      widestText_ = 0;
      // The pool is cleared after the lists, in the same command: the
      // widths it kept are dropped once the command is over.
      followPool_.start(0, this);
    }
    // Measured where the add was prepared, when it could be.
    if (preview != kNoPreview)
      widestText_ = std::max(widestText_, preview);
    else
      for (std::size_t i = 0; i < added.size(); ++i) widestText_ = std::max(widestText_, widths_->Width(added[i]));
    contentsChanged();
  });
  using Change = QAccessibleTableModelChangeEvent;
  if (kind == TResetKind::Cleared) {
    if (rowsBeforeReset_ > 0) announceRows(Change::RowsRemoved, 0, rowsBeforeReset_ - 1);
  } else if (kind == TResetKind::EntriesAdded && rowsBeforeReset_ == 0) {
    announceRows(Change::RowsInserted, 0, list_.Count() - 1);
  } else {
    announceRows(Change::ModelReset);
  }
  // A load keeps the selected item selected, wherever it lands; the other
  // resets have dropped the selection before.
  if (announcedSelection_ >= 0) announcedSelection_ = list_.ItemIndex();
}

void TWordListBox::AfterInsert(int index) noexcept {
  guarded([&] {
    widestText_ = std::max(widestText_, widths_->Width(list_.EntryAt(index)));
    contentsChanged();
  });
  announceRows(QAccessibleTableModelChangeEvent::RowsInserted, index, index);
  if (announcedSelection_ >= index) ++announcedSelection_;
}

void TWordListBox::AfterRemove(int index) noexcept {
  guarded([&] {
    if (list_.Count() == 0) widestText_ = 0;
    contentsChanged();
  });
  announceRows(QAccessibleTableModelChangeEvent::RowsRemoved, index, index);
  if (announcedSelection_ == index)
    announcedSelection_ = -1;
  else if (announcedSelection_ > index)
    --announcedSelection_;
}

// One event for the whole change, never one per row.  When assistive
// technology cannot be told, the rows it may know by index go stale.
void TWordListBox::announceRows(QAccessibleTableModelChangeEvent::ModelChangeType change, int first,
                                int last) noexcept {
  if (QAccessible::isActive()) {
    try {
      QAccessibleTableModelChangeEvent event(this, change);
      event.setFirstRow(first);
      event.setLastRow(last);
      QAccessible::updateAccessibility(&event);
      return;
    } catch (...) {
    }
  }
  ++contentsGeneration_;
}

void TWordListBox::SelectionChanged() noexcept {
  const int row = list_.ItemIndex();
  const int previous = announcedSelection_;
  announcedSelection_ = row;
  guarded([&] {
    viewport()->update();
    // An add moved the selected item: to the user it is the same selection.
    if (row == previous) return;
    if (row >= 0 && !pointing_) ensureVisible(row);
    announceSelection(previous);
  });
}

// The list drops a selection before the item goes, so `previous` still names
// the item that was selected.
void TWordListBox::announceSelection(int previous) {
  if (!QAccessible::isActive()) return;
  const int row = list_.ItemIndex();
  if (previous >= 0 && previous < list_.Count()) {
    QAccessibleEvent event(this, QAccessible::SelectionRemove);
    event.setChild(previous);
    QAccessible::updateAccessibility(&event);
  }
  if (row < 0) {
    // The focus stays on the list itself.
    if (hasFocus()) {
      QAccessibleEvent event(this, QAccessible::Focus);
      QAccessible::updateAccessibility(&event);
    }
    return;
  }
  QAccessibleEvent event(this, QAccessible::SelectionAdd);
  event.setChild(row);
  QAccessible::updateAccessibility(&event);
  // A row the mouse selects gets the focus once the button is up.  A screen
  // reader takes a press to the row under the pointer silently when that row
  // has the focus already, and then hears nothing new from the focus event:
  // with the box this quick, the click was never spoken.
  if (leftPress_) {
    focusAfterPress_ = true;
    return;
  }
  if (hasFocus()) announceFocus();
}

int TWordListBox::FocusedRow() const { return focusAfterPress_ || !hasFocus() ? -1 : list_.ItemIndex(); }

void TWordListBox::endPress() {
  leftPress_ = false;
  if (!focusAfterPress_) return;
  focusAfterPress_ = false;
  if (hasFocus()) announceFocus();
}

void TWordListBox::announceFocus() {
  const int row = list_.ItemIndex();
  if (!QAccessible::isActive() || row < 0 || focusAfterPress_) return;
  QAccessibleEvent event(this, QAccessible::Focus);
  event.setChild(row);
  QAccessible::updateAccessibility(&event);
}

// The user --------------------------------------------------------------

void TWordListBox::selectForUser(int row) {
  if (row < 0 || row >= list_.Count() || row == list_.ItemIndex()) return;
  list_.SetItemIndex(row);  // the list tells the box back: SelectionChanged
  if (leftPress_) pressClicked_ = true;
  emit Clicked();
}

void TWordListBox::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  openMenu(event->globalPos(), event->reason() == QContextMenuEvent::Keyboard);
}

void TWordListBox::openMenu(const QPoint& globalPos, bool fromKeyboard) {
  QPoint at = globalPos;
  if (fromKeyboard) {
    // At the selected row where it is in sight, else at the box's corner.
    const QRect row = RowRect(list_.ItemIndex());
    const bool inSight = list_.ItemIndex() >= 0 && viewport()->rect().intersects(row);
    at = viewport()->mapToGlobal(inSight ? QPoint(std::max(0, row.left()), row.bottom() + 1) : QPoint(0, 0));
  }
  menu_->setAccessibleName(accessibleName());
  menu_->Open(at, list_.ItemIndex() >= 0, fromKeyboard);
}

bool TWordListBox::startLeftPress(QMouseEvent* event) {
  event->accept();
  // Only the left button selects, as in a list box of the desktop.
  if (event->button() != Qt::LeftButton) return false;
  leftPress_ = true;
  pressClicked_ = false;
  return true;
}

void TWordListBox::mousePressEvent(QMouseEvent* event) {
  if (!startLeftPress(event)) return;
  // A row partly in sight is not scrolled under the pointer: the next move
  // would land on the row after it.
  pointing_ = true;
  selectForUser(RowAt(event->position().toPoint().y()));
  pointing_ = false;
}

void TWordListBox::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double click is a click of its own.
  mousePressEvent(event);
}

void TWordListBox::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  if (!leftPress_ || !(event->buttons() & Qt::LeftButton)) return;
  dragTo(event->position().toPoint().y());
}

void TWordListBox::dragTo(int y) {
  // The selection follows a drag over the rows wholly in sight; past them the
  // box scrolls on, a row at a time.
  const int fullRows = std::min(RowsInSight(), list_.Count() - TopRow());
  if (y < 0 || (y >= fullRows * rowHeight_ && fullRows == RowsInSight())) {
    if (!dragScroll_.isActive()) dragScroll_.start(kDragScrollMs, this);
    return;
  }
  dragScroll_.stop();
  const int row = RowAt(y);
  if (row < 0) return;  // below the last item: nothing to select there
  pointing_ = true;
  selectForUser(row);
  pointing_ = false;
}

void TWordListBox::timerEvent(QTimerEvent* event) {
  if (event->timerId() == catchUp_.timerId()) {
    catchUp_.stop();
    if (!stale_) return;
    try {
      catchUp();
    } catch (...) {
      // Still out of memory: the box stays stale and its next paint asks
      // again, without spinning here.
    }
    return;
  }
  if (event->timerId() == followPool_.timerId()) {
    followPool_.stop();
    widths_->FollowPool();
    return;
  }
  if (event->timerId() != dragScroll_.timerId()) {
    QAbstractScrollArea::timerEvent(event);
    return;
  }
  // A release that never reached the box (a menu took the pointer) ends it too.
  if (!leftPress_ || list_.Count() == 0 || !(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
    dragScroll_.stop();
    endPress();
    return;
  }
  const int y = viewport()->mapFromGlobal(QCursor::pos()).y();
  if (y < 0)
    selectForUser(std::max(0, TopRow() - 1));
  else if (y >= RowsInSight() * rowHeight_)
    selectForUser(std::min(list_.Count() - 1, TopRow() + RowsInSight()));
  else
    dragScroll_.stop();
}

void TWordListBox::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton || !leftPress_) return;
  dragScroll_.stop();
  endPress();
  const bool inside = viewport()->rect().contains(event->position().toPoint());
  if (inside && !pressClicked_) emit Clicked();
  pressClicked_ = false;
}

void TWordListBox::keyPressEvent(QKeyEvent* event) {
  const int count = list_.Count();
  const int current = list_.ItemIndex();
  const int page = std::max(1, RowsInSight() - 1);
  // Navigation keys move the selection, from the first item when none is
  // selected.
  std::int64_t target;
  switch (event->key()) {
    case Qt::Key_Up: target = current < 0 ? 0 : std::int64_t{current} - 1; break;
    case Qt::Key_Down: target = current < 0 ? 0 : std::int64_t{current} + 1; break;
    case Qt::Key_PageUp: target = current < 0 ? 0 : std::int64_t{current} - page; break;
    case Qt::Key_PageDown: target = current < 0 ? 0 : std::int64_t{current} + page; break;
    case Qt::Key_Home: target = 0; break;
    case Qt::Key_End: target = std::int64_t{count} - 1; break;
    case Qt::Key_Left:
    case Qt::Key_Right:
      // Sideways through a long text, as in Qt's own list view: the scroll
      // area moves its horizontal bar a step (mirrored right to left).
      QAbstractScrollArea::keyPressEvent(event);
      return;
    default: {
      if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        // The desktop's other key for a context menu; Qt turns only the
        // Menu key into a context menu event.
        event->accept();
        openMenu({}, true);
        return;
      }
      if (event->matches(QKeySequence::Copy)) {
        // As a list box does: the selected item's text to the clipboard.
        event->accept();
        if (current >= 0) QGuiApplication::clipboard()->setText(QString::fromStdString(list_.Items(current)));
        return;
      }
      const QString text = event->text();
      const auto commandKeys = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
      if (!text.isEmpty() && text.at(0).isPrint() && !(event->modifiers() & commandKeys)) {
        event->accept();
        findTyped(text);
        return;
      }
      event->ignore();
      return;
    }
  }
  event->accept();
  if (count > 0) selectForUser(static_cast<int>(std::clamp<std::int64_t>(target, 0, count - 1)));
}

void TWordListBox::findTyped(const QString& text) {
  // Letters typed in quick succession make one word to look for.
  if (list_.Count() == 0) return;
  if (!typedTimer_.isValid() || typedTimer_.elapsed() > QApplication::keyboardInputInterval()) typed_.clear();
  typedTimer_.start();
  typed_ += text;
  const int found = list_.IndexOfFirstNotBefore(typed_.toStdString());
  selectForUser(std::min(found, list_.Count() - 1));
}

void TWordListBox::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  viewport()->update();
  announceFocus();
}

void TWordListBox::focusOutEvent(QFocusEvent* event) {
  focusAfterPress_ = false;
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}

}  // namespace contaparole
