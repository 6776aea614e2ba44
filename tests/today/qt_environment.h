// One QApplication on the offscreen platform for the widget tests.
#pragma once

#include <gtest/gtest.h>
#include <QApplication>

namespace mnemara::testing {

class qt_environment : public ::testing::Environment {
 public:
  void SetUp() override {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app_ = new QApplication(argc_, argv_);
  }
  void TearDown() override { delete app_; }

 private:
  int argc_ = 1;
  char name_[12] = "today_tests";
  char* argv_[2] = {name_, nullptr};
  QApplication* app_ = nullptr;
};

}  // namespace mnemara::testing
