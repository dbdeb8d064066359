#include <QGuiApplication>
#include <QtGlobal>

#include "application.h"
#include "command_line.h"
#include "form1.h"
#include "platform_choice.h"
#include "word_lists.h"

int main(int argc, char* argv[]) {
  const contaparole::TCommandLine commandLine = contaparole::ReadCommandLine(argc, argv);
  if (commandLine.exitNow) return *commandLine.exitNow;
  // The window scales its own layout (halves round to even); Qt's scaling
  // would round them the other way.
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  contaparole::PreferX11InWaylandSession();
  contaparole::TApplication application(argc, argv);
  // The desktop finds the window's entry by it (Wayland's app id, X11's
  // _GTK_APPLICATION_ID).
  QGuiApplication::setDesktopFileName(QStringLiteral(CONTAPAROLE_APP_ID));
  contaparole::TWordLists lists;  // made first: the window shows them until it goes
  contaparole::TForm1 form(lists);
  form.show();
  // Requested in one turn: they run in order once the event loop starts.
  form.OpenFiles(commandLine.files);
  return application.exec();
}
