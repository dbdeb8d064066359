#include "word_list_model.h"

#include <algorithm>

namespace contaparole {

TWordListModel::TWordListModel(TWordList& list, const QFont& font, QObject* parent)
    : QAbstractListModel(parent), list_(list), meter_(font), rows_(list.Count()) {
  list_.SetObserver(this);
}

TWordListModel::~TWordListModel() { list_.SetObserver(nullptr); }

QModelIndex TWordListModel::index(int row, int column, const QModelIndex& parent) const {
  if (parent.isValid() || column != 0 || row < 0 || row >= rows_) return {};
  return createIndex(row, column);
}

int TWordListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rows_;
}

QVariant TWordListModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rows_) return {};
  return QString::fromStdString(list_.Items(index.row()));
}

void TWordListModel::BeforeReset() { beginResetModel(); }

void TWordListModel::AfterReset() {
  // The width first: the view asks for it when it hears of the new rows.
  // Each distinct text is measured once, however many copies it has.
  int widest = 0;
  list_.ForEachEntry(
      [&](const TWordEntry& entry) { widest = std::max(widest, meter_.Width(list_.TextOf(entry))); });
  setWidestText(widest);
  rows_ = list_.Count();
  endResetModel();
  emit ListContentsChanged();
}

void TWordListModel::BeforeInsert(int index) { beginInsertRows(QModelIndex(), index, index); }

void TWordListModel::AfterInsert(int index) {
  setWidestText(std::max(widestText_, meter_.Width(list_.Items(index))));
  rows_ = list_.Count();
  endInsertRows();
  emit ListContentsChanged();
}

void TWordListModel::BeforeRemove(int index) { beginRemoveRows(QModelIndex(), index, index); }

void TWordListModel::AfterRemove(int) {
  rows_ = list_.Count();
  endRemoveRows();
  // Finding the new widest would mean measuring every text again; keep it.
  if (list_.Count() == 0) setWidestText(0);
  emit ListContentsChanged();
}

void TWordListModel::SelectionChanged() { emit ListSelectionChanged(); }

void TWordListModel::setWidestText(int width) {
  if (width == widestText_) return;
  widestText_ = width;
  emit WidestTextChanged(width);
}

}  // namespace contaparole
