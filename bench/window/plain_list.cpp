// contaparole-plain-list: Qt's own QListWidget holding the words of a file,
// one item per line, sorted, named "Parole singole" as the program's left
// list is.  What assistive technology gets from plain Qt, to compare the
// program's list boxes with (bench/compare-accessibility).
//
//   contaparole-plain-list FILE
#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QMainWindow>
#include <cstdio>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: contaparole-plain-list FILE\n");
    return 2;
  }
  QFile file(QString::fromLocal8Bit(argv[1]));
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "contaparole-plain-list: cannot read %s\n", argv[1]);
    return 1;
  }
  QStringList words;
  while (!file.atEnd()) words << QString::fromUtf8(file.readLine()).trimmed();
  words.sort();

  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Plain list"));
  auto* list = new QListWidget(&window);
  list->setAccessibleName(QStringLiteral("Parole singole"));
  // Items of one height: the view lays out a million rows without measuring each.
  list->setUniformItemSizes(true);
  list->addItems(words);
  window.setCentralWidget(list);
  window.resize(320, 240);
  window.show();
  list->setFocus();
  return app.exec();
}
