#include <gtest/gtest.h>

#include <QApplication>

// Widgets need one application object for the whole run; the offscreen platform keeps every test
// off the real screen.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
