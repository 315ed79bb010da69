#include <QApplication>

#include <gtest/gtest.h>

// Widget tests need one QApplication for the whole run. They run offscreen unless the
// caller chose a platform; tests that drive the real program under X start it as a
// separate process with its own platform.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
