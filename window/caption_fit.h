#pragma once

#include <QFont>
#include <QString>

class QLabel;
class QPushButton;

namespace contaparole {

// `font`, condensed by its stretch just enough that `text` takes at most
// `room` pixels; `font` itself when the text fits.  A condensed face of the
// family, where the system has one, does not shrink in proportion, so the
// result is measured, not guessed.
QFont CondensedToFit(QFont font, const QString& text, double room);

// The buttons keep their fixed widths and the user's font; a caption that
// would run into its frame (or be cut off by it) is drawn condensed, just
// enough to leave `breathing` pixels on each side.
void FitCaption(QPushButton* button, int breathing);

// A label grows to the right with its text, from the font of `base`; a text
// wider than `room` pixels is drawn condensed, so that it never runs under
// the member to its right.
void FitLabel(QLabel* label, const QFont& base, int room);

}  // namespace contaparole
