// Runs GoogleTest inside one real freeglut window so every test has a GL
// context from the X server's Mesa.
#include <gtest/gtest.h>

#include "tests/support/gl_window.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  OpenTestWindow(argc, argv);
  return RUN_ALL_TESTS();
}
