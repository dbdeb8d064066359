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
