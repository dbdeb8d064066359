#pragma once

class QPushButton;

namespace contaparole {

// The buttons keep their fixed widths and the user's font; a caption that
// would run into its frame (or be cut off by it) is drawn condensed, by the
// font's stretch, just enough to leave `breathing` pixels on each side.
void FitCaption(QPushButton* button, int breathing);

}  // namespace contaparole
