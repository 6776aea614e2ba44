// Whether the machine runs on external power or on its battery, from the
// kernel's power-supply folder.
#pragma once

#include <filesystem>

namespace mnemara::platform {

enum class power_source { external, battery };

// External when a mains or USB supply is online, or when no battery exists
// (a desktop); battery otherwise, and when the folder cannot be read.
power_source read_power_source(const std::filesystem::path& supplies = "/sys/class/power_supply");

}  // namespace mnemara::platform
