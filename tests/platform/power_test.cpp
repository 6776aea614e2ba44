/*
 * Tests read_power_source against a fake power-supply tree. Each supply is a folder with a type
 * file and an optional online file. The cases expect external power when a supply reads online 1
 * or no battery exists, and battery otherwise. A missing root folder also counts as battery.
 */
#include "platform/power.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace mnemara::platform {
namespace {

namespace fs = std::filesystem;

struct supply {
  std::string name;
  std::string type;
  std::string online;  // empty: no online file
};

// A power-supply folder laid out as the kernel does, in a fresh directory.
class fake_sysfs {
 public:
  explicit fake_sysfs(const std::vector<supply>& supplies) {
    // The random seed and the test's name keep roots apart, and remove_all first clears what an
    // earlier run may have left.
    root_ = fs::temp_directory_path() /
            ("mnemara-power-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    for (const supply& s : supplies) {
      fs::create_directory(root_ / s.name);
      // Each value ends in a newline, as kernel attribute files do.
      std::ofstream(root_ / s.name / "type") << s.type << '\n';
      // An empty online field means the file is not written at all.
      if (!s.online.empty()) std::ofstream(root_ / s.name / "online") << s.online << '\n';
    }
  }
  ~fake_sysfs() { fs::remove_all(root_); }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

struct power_case {
  const char* what;
  std::vector<supply> supplies;
  power_source expected;
};

TEST(ReadPowerSource, ExternalWhenASupplyIsOnlineOrNoBatteryExists) {
  const power_case cases[] = {
      {"laptop on mains", {{"BAT0", "Battery", ""}, {"AC", "Mains", "1"}}, power_source::external},
      {"laptop unplugged", {{"BAT0", "Battery", ""}, {"AC", "Mains", "0"}}, power_source::battery},
      {"charging over USB-C",
       {{"BAT1", "Battery", ""}, {"ucsi", "USB_C", "1"}},
       power_source::external},
      {"battery only", {{"BAT0", "Battery", ""}}, power_source::battery},
      {"desktop without supplies", {}, power_source::external},
      {"desktop with a UPS only", {{"ups", "UPS", "1"}}, power_source::external},
      {"supply without an online file",
       {{"BAT0", "Battery", ""}, {"AC", "Mains", ""}},
       power_source::battery},
  };
  for (const power_case& c : cases) {
    SCOPED_TRACE(c.what);
    fake_sysfs sysfs(c.supplies);
    // Each case builds its own tree and removes it when sysfs goes out of scope.
    EXPECT_EQ(read_power_source(sysfs.root()), c.expected);
  }
}

TEST(ReadPowerSource, UnreadableFolderCountsAsBattery) {
  // Unlike an empty folder, which counts as external, a folder that cannot be read counts as
  // battery.
  EXPECT_EQ(read_power_source("/nonexistent/mnemara/power_supply"), power_source::battery);
}

}  // namespace
}  // namespace mnemara::platform
