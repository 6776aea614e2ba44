// Points the settings file and the documents folder into a fresh temporary
// directory for one test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/temp_dir.h"

namespace mnemara::testing {

class settings_fixture : public ::testing::Test {
 protected:
  settings_fixture()
      : saved_config_(saved("XDG_CONFIG_HOME")), saved_documents_(saved("XDG_DOCUMENTS_DIR")) {
    setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", dir.file("documents").c_str(), 1);
  }
  ~settings_fixture() override {
    restore("XDG_CONFIG_HOME", saved_config_);
    restore("XDG_DOCUMENTS_DIR", saved_documents_);
  }

  std::string config_file() const { return dir.file("config/Mnemara/Mnemara.conf"); }
  std::string default_data_dir() const { return dir.file("documents/mnemaradb/"); }

  // Writes the settings file by hand, as a user or another program would.
  void write_config(const std::string& text) const;

  temp_dir dir;

 private:
  static std::optional<std::string> saved(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  }
  static void restore(const char* name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }

  std::optional<std::string> saved_config_;
  std::optional<std::string> saved_documents_;
};

inline void settings_fixture::write_config(const std::string& text) const {
  std::filesystem::create_directories(dir.file("config/Mnemara"));
  dir.write("config/Mnemara/Mnemara.conf", text);
}

}  // namespace mnemara::testing
