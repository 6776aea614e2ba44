// One Qt application object for a whole test binary, made before the first
// test once the given environment variables are set (offscreen by default).
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace mnemara::testing {

template <typename Application>
class qt_environment : public ::testing::Environment {
 public:
  using variable = std::pair<const char*, const char*>;

  explicit qt_environment(std::initializer_list<variable> variables = {{"QT_QPA_PLATFORM",
                                                                        "offscreen"}})
      : variables_(variables) {}

  void SetUp() override {
    for (const auto& [name, value] : variables_) qputenv(name, QByteArray(value));
    app_ = std::make_unique<Application>(argc_, argv_);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::vector<variable> variables_;
  // Qt keeps references to these for the application's life.
  int argc_ = 1;
  char name_[6] = "tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<Application> app_;
};

}  // namespace mnemara::testing
