// The shared test main: every test process runs in an isolated environment.
#include <gtest/gtest.h>

#include "support/IsolatedEnvironment.h"

int main(int argc, char** argv) {
  qmtest::IsolatedEnvironment environment;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
