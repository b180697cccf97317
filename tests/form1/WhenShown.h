#pragma once

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

/// Runs `act` on the first visible top-level widget of type T once a modal loop shows it, so
/// that a test can inspect and close a modal window that the code under test opens. Gives up
/// (closing whatever modal window is up, so the test cannot hang) after many polls.
template <class T>
void WhenShown(std::function<void(T*)> act) {
  auto* timer = new QTimer;
  auto polls = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, polls, act] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* found = qobject_cast<T*>(widget); found != nullptr && found->isVisible()) {
        timer->stop();
        timer->deleteLater();
        act(found);
        return;
      }
    }
    if (++*polls > 500) {
      timer->stop();
      timer->deleteLater();
      ADD_FAILURE() << "the expected window was not shown";
      if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    }
  });
  timer->start(10);
}
