#pragma once

#include <QStringList>

class QMimeData;

namespace contaparole {

// The files a drag carries that the window can open, or nothing when it
// carries anything else.  Every URL must name a file on this machine
// (file:///..., or file://localhost/... and file://<this host>/..., which
// the freedesktop file URI rules take as local too) that is a regular file,
// a FIFO or a character device, as "Apri" reads them, and that may be read.
// A folder, a missing or unreadable file, a web address or plain text
// refuses the whole drag, so the drop cursor says so before anything is
// dropped.
QStringList DroppableFiles(const QMimeData* data);

}  // namespace contaparole
