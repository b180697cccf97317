#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests must work where no display is, so the application is made only to run.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  // The toolkit's file dialogs keep their history in the user's settings, and without a
  // runtime folder it makes one in /tmp: the tests' dialogs keep both in folders of the run's
  // own (made for its user alone, as a runtime folder must be).
  QTemporaryDir settings;
  QTemporaryDir runtime;
  if (!settings.isValid() || !runtime.isValid()) return 1;
  qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
  }
  QApplication application(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  return RUN_ALL_TESTS();
}
