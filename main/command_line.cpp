#include "command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

namespace contaparole {

TCommandLine ReadCommandLine(int argc, char** argv) {
  // A core application only: it needs no display, and goes before the
  // window's application is made.
  QCoreApplication core(argc, argv);
  QCoreApplication::setApplicationVersion(QStringLiteral(CONTAPAROLE_VERSION));
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Italian word lists: loads each FILE in turn, as \"File\" > \"Apri\" would."));
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("A word file to open."),
                               QStringLiteral("[FILE...]"));
  // Qt's own options (-style Windows, -platform offscreen, ...) are Qt's to
  // take when the window's application is made: here they are passed over,
  // values and all, so that they are neither unknown nor files.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  for (const char* withValue : {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
                                "geometry", "qwindowicon", "icon", "qwindowtitle", "title", "session", "display",
                                "name", "style", "stylesheet", "qmljsdebugger"}) {
    QCommandLineOption option(QString::fromLatin1(withValue), QString(), QStringLiteral("value"));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }
  for (const char* flag : {"reverse", "widgetcount", "nograb", "dograb", "sync"}) {
    QCommandLineOption option(QString::fromLatin1(flag));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }
  if (!parser.parse(QCoreApplication::arguments())) {
    std::fprintf(stderr, "%s\n\n%s", qPrintable(parser.errorText()), qPrintable(parser.helpText()));
    return {{}, 2};
  }
  if (parser.isSet(help) || parser.optionNames().contains(QStringLiteral("help-all"))) {
    std::fputs(qPrintable(parser.helpText()), stdout);
    return {{}, 0};
  }
  if (parser.isSet(version)) {
    std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()),
                qPrintable(QCoreApplication::applicationVersion()));
    return {{}, 0};
  }
  return {parser.positionalArguments(), std::nullopt};
}

}  // namespace contaparole
