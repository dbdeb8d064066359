#pragma once

#include <QStringList>
#include <optional>

namespace contaparole {

// The command line: `contaparole [FILE...]`, --help, --version.
//
// Read before the window system is touched, so that --help and --version
// work without a display.  Returns the files to open, or the exit code when
// the program is to end at once: 0 after --help or --version (printed on
// stdout), 1 when that could not be written (told on stderr), 2 after an
// unknown option (the usage on stderr).  Qt's own options are passed over.
struct TCommandLine {
  QStringList files;
  std::optional<int> exitNow;
};
TCommandLine ReadCommandLine(int argc, char** argv);

}  // namespace contaparole
