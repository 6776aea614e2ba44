#include "platform/power.h"

#include <fstream>
#include <string>
#include <system_error>

namespace mnemara::platform {
namespace {

// The first line of a sysfs attribute; empty when it cannot be read.
std::string attribute(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// Kernels name USB supplies "USB", "USB_C", "USB_PD" and the like.
bool is_external_supply(const std::string& type) {
  return type == "Mains" || type.starts_with("USB");
}

}  // namespace

power_source read_power_source(const std::filesystem::path& supplies) {
  std::error_code error;
  std::filesystem::directory_iterator it(supplies, error);
  if (error) return power_source::battery;
  bool battery_found = false;
  for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (error) return power_source::battery;
    const std::filesystem::path supply = it->path();
    const std::string type = attribute(supply / "type");
    if (type == "Battery") {
      battery_found = true;
    } else if (is_external_supply(type) && attribute(supply / "online") == "1") {
      return power_source::external;
    }
  }
  if (error) return power_source::battery;
  return battery_found ? power_source::battery : power_source::external;
}

}  // namespace mnemara::platform
