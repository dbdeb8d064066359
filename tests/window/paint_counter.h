#pragma once

#include <QEvent>
#include <QObject>

// Counts the paints of the widgets it filters the events of.
class TPaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};
