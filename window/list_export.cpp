/*
 * Carries a list box's words out to the clipboard or to a file. Both whole-list paths hand work_ a
 * function that writes the items; the callback inside it reports the items done and returns false
 * once a stop has been asked for. A single item goes straight to the clipboard. The file name last
 * confirmed is kept between saves.
 */
#include "list_export.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>

#include "list_text.h"
#include "literal_file_dialog.h"
#include "override_cursor.h"
#include "word_list_box.h"

namespace contaparole {

TListExport::TListExport(QWidget* window, int progressMinimumWidth)
    : window_(window), work_(window, progressMinimumWidth) {}

void TListExport::CopyItem(const TWordListBox& box) {
  const TWordList& list = box.List();
  // ItemIndex() is negative when no item is selected; the clipboard then keeps what it had.
  if (list.ItemIndex() < 0) return;
  QGuiApplication::clipboard()->setText(QString::fromStdString(list.Items(list.ItemIndex())));
}

void TListExport::CopyList(const TWordListBox& box) {
  const TWordList& list = box.List();
  QByteArray text;
  const bool whole = work_.Run(box.accessibleName(), QStringLiteral("Elementi copiati"), list.Count(),
                               [&](TWorkProgress& progress) {
                                 // Grown as it comes: measuring the text first
                                 // would walk the whole list once more.
                                 return WriteListText(list, [&](std::string_view piece, std::int64_t items) {
                                   text.append(piece.data(), static_cast<qsizetype>(piece.size()));
                                   progress.Done(items);
                                   return !progress.Stopped();
                                 });
                               });
  // A stopped run leaves only part of the text, so the clipboard is not touched.
  if (!whole) return;
  // UTF-8 as it is: no copy as UTF-16 for the clipboard.
  auto* data = new QMimeData;
  data->setData(QStringLiteral("text/plain;charset=utf-8"), text);
  // The same bytes under both names, for programs that ask for plain text without a charset.
  data->setData(QStringLiteral("text/plain"), text);
  // The clipboard takes ownership of data, so it is not deleted here.
  QGuiApplication::clipboard()->setMimeData(data);
}

void TListExport::SaveList(const TWordListBox& box) {
  if (!chooseFile()) return;
  const TWordList& list = box.List();
  const std::string path = QFile::encodeName(saved_).toStdString();
  work_.Run(QFileInfo(saved_).fileName(), QStringLiteral("Elementi scritti"), list.Count(),
            [&](TWorkProgress& progress) {
              return SaveListText(list, path, [&](std::int64_t items) {
                progress.Done(items);
                return !progress.Stopped();
              });
            });
}

bool TListExport::chooseFile() {
  const TOverrideCursor arrow(Qt::ArrowCursor);
  TLiteralFileDialog dialog(window_, QStringLiteral("Salva elenco"), QFileDialog::AcceptSave);
  dialog.setObjectName(QStringLiteral("SaveDialog"));
  dialog.StartAt(saved_);
  if (dialog.exec() != QDialog::Accepted || dialog.Chosen().isEmpty()) return false;
  // Set only on a confirmed choice: a cancelled dialog keeps the earlier name for the next start.
  saved_ = dialog.Chosen();
  return true;
}

}  // namespace contaparole
