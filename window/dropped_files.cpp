/*
 * Turns each dragged URL into a local path and checks that path against the file system; the first
 * failure empties the whole result.
 */
#include "dropped_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QMimeData>
#include <QSysInfo>
#include <QUrl>

namespace contaparole {

namespace {

// The path a file URL names on this machine, or an empty string.
QString LocalPath(const QUrl& url) {
  if (url.scheme() != QLatin1String("file")) return {};
  const QString host = url.host();  // lowercased by QUrl
  if (!host.isEmpty() && host != QLatin1String("localhost") &&
      host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) != 0)
    return {};
  QUrl here(url);
  // With a host left in, toLocalFile would return a //host/path name instead of the plain path.
  here.setHost(QString());
  return here.toLocalFile();
}

// stat follows symbolic links, so a link counts as its target. The empty path LocalPath returns
// for a refused URL fails here.
bool Readable(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  struct stat info {};
  if (name.isEmpty() || ::stat(name.constData(), &info) != 0) return false;
  if (!S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode) && !S_ISCHR(info.st_mode)) return false;
  return ::access(name.constData(), R_OK) == 0;
}

}  // namespace

QStringList DroppableFiles(const QMimeData* data) {
  if (!data || !data->hasUrls()) return {};
  QStringList files;
  for (const QUrl& url : data->urls()) {
    const QString path = LocalPath(url);
    if (!Readable(path)) return {};
    files << path;
  }
  return files;
}

}  // namespace contaparole
