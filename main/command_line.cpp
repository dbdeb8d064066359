#include "command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace contaparole {

namespace {

// The options Qt itself takes when the window's application is made (the
// core, the GUI and the widget application, and the X11 platform), with a
// dash or two.  Qt reads "-style=Fusion", "-stylesheet=..." and
// "-qmljsdebugger=..." too, which the parser takes as the same options.
constexpr const char* kQtOptionsWithValue[] = {
    "qmljsdebugger",
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "geometry", "qwindowicon",
    "icon", "qwindowtitle", "title", "session", "style",
    "stylesheet",
    "display", "name", "visual",
};
constexpr const char* kQtFlags[] = {
    "reverse", "testability",
    "widgetcount", "qdevel", "qdebug",
    "nograb", "dograb",
};

// Writes all of `text` to standard output and flushes it; false, with errno
// set, when that failed.
bool WriteOut(const QByteArray& text) {
  const auto size = static_cast<std::size_t>(text.size());
  return std::fwrite(text.constData(), 1, size, stdout) == size && std::fflush(stdout) == 0;
}

// The exit code after printing: as the core utilities do, a failed write is
// told on standard error and ends with 1.
int AfterPrinting(bool written) {
  if (written) return 0;
  const int error = errno;
  std::fprintf(stderr, "%s: write error: %s\n", qPrintable(QCoreApplication::applicationName()),
               std::strerror(error));
  return 1;
}

}  // namespace

TCommandLine ReadCommandLine(int argc, char** argv) {
  // A core application only: it needs no display, and goes before the
  // window's application is made.
  QCoreApplication core(argc, argv);
  QCoreApplication::setApplicationVersion(QStringLiteral(CONTAPAROLE_VERSION));
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Italian word lists: loads each FILE in turn, as \"File\" > \"Apri\" would."));
  // Not addHelpOption(): its --help-all promises Qt's options, which only
  // the window's application could list.
  const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Displays help on commandline options."));
  parser.addOption(help);
  const QCommandLineOption version = parser.addVersionOption();
  parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("A word file to open."),
                               QStringLiteral("[FILE...]"));
  // Qt's own options are Qt's to take when the window's application is
  // made: here they are passed over, values and all, so that they are
  // neither unknown nor files.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  for (const char* withValue : kQtOptionsWithValue) {
    QCommandLineOption option(QString::fromLatin1(withValue), QString(), QStringLiteral("value"));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }
  for (const char* flag : kQtFlags) {
    QCommandLineOption option(QString::fromLatin1(flag));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }
  if (!parser.parse(QCoreApplication::arguments())) {
    std::fprintf(stderr, "%s\n\n%s", qPrintable(parser.errorText()), qPrintable(parser.helpText()));
    return {{}, 2};
  }
  if (parser.isSet(help)) return {{}, AfterPrinting(WriteOut(parser.helpText().toLocal8Bit()))};
  if (parser.isSet(version)) {
    const QString line = QCoreApplication::applicationName() + QLatin1Char(' ') +
                         QCoreApplication::applicationVersion() + QLatin1Char('\n');
    return {{}, AfterPrinting(WriteOut(line.toLocal8Bit()))};
  }
  return {parser.positionalArguments(), std::nullopt};
}

}  // namespace contaparole
