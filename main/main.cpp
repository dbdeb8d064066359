#include <QtGlobal>

#include "application.h"
#include "form1.h"

int main(int argc, char* argv[]) {
  // The window scales its own layout (halves round to even); Qt's scaling
  // would round them the other way.
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  contaparole::TApplication application(argc, argv);
  contaparole::TForm1 form;
  form.show();
  return application.exec();
}
