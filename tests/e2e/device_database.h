// A device's small learning database for the sync tests of the window and
// of the app layer, on the real clock the server checks.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/support/bin_builder.h"
#include "tests/support/temp_dir.h"

namespace mnemara::e2e {

// The server refuses a device whose clock is half an hour off its own.
inline std::int64_t real_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Three elements in folder/elements.bin, the first two due today, whose
// questions start with `prefix`; the database started at `start`.
inline void write_device_database(const testing::temp_dir& dir, const std::string& folder,
                                  const std::string& prefix, std::uint32_t start) {
  std::filesystem::create_directories(dir.file(folder));
  const auto today = static_cast<std::uint16_t>((real_now() - start) / 86400);
  testing::bin_builder bin;
  bin.header(start, 1).category(0, "root");
  const std::uint16_t days[] = {static_cast<std::uint16_t>(today - 5),
                                static_cast<std::uint16_t>(today - 2),
                                static_cast<std::uint16_t>(today + 100)};
  for (std::uint32_t i = 0; i < 3; ++i) {
    const std::uint16_t day = days[i];
    bin.element({.tm_t_rpt = day,
                 .stm_t_rpt = static_cast<std::uint16_t>(day - 10),
                 .id = i + 1,
                 .q = prefix + " question " + std::to_string(i),
                 .a = prefix + " answer " + std::to_string(i),
                 .l_ivl = 10,
                 .rl_l_ivl = 10,
                 .ivl = 10,
                 .rp = 3,
                 .gr = 4});
  }
  dir.write(folder + "elements.bin", bin.bytes());
}

// Line n (from 0) of a status text; empty past its end.
inline std::string line_of(const std::string& text, int n) {
  std::istringstream lines(text);
  std::string line;
  for (int i = 0; i <= n; ++i)
    if (!std::getline(lines, line)) return {};
  return line;
}

}  // namespace mnemara::e2e
