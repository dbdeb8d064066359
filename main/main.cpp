#include <QtGlobal>

#include "application.h"
#include "form1.h"
#include "word_lists.h"

int main(int argc, char* argv[]) {
  // The window scales its own layout (halves round to even); Qt's scaling
  // would round them the other way.
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  contaparole::TApplication application(argc, argv);
  contaparole::TWordLists lists;  // made first: the window shows them until it goes
  contaparole::TForm1 form(lists);
  form.show();
  return application.exec();
}
