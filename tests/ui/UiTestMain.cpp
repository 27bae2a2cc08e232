// The controls' tests: an isolated environment as for every test program, Qt's offscreen
// platform, and one QApplication for the whole run.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "support/IsolatedEnvironment.h"

int main(int argc, char** argv) {
  qmtest::IsolatedEnvironment environment;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
