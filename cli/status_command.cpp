#include "cli/status_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "calendar/calendar.h"
#include "cli/default_paths.h"
#include "cli/diagnostics.h"
#include "core/data_dir.h"
#include "core/database.h"
#include "core/element_list.h"
#include "core/lifecycle.h"
#include "platform/ui_language.h"
#include "predict/today.h"

namespace mnemara::cli {
namespace {

constexpr const char* program_version = "PPC_1.3.41";

std::string start_banner() {
  const char* format = platform::ui_text(
      "Mnemara %s\r\nReviews for today: %d\r\nItems: %lu; queue: %d\r\nDays: %hu",
      "Mnemara %s\r\nPowtórek na dziś: %d\r\nJednostek: %lu; w kolejce: %d\r\nDni: %hu");
  char banner[512];
  std::snprintf(banner, sizeof banner, format, program_version,
                static_cast<int>(count_due(0, nullptr)),
                static_cast<unsigned long>(element_count()), static_cast<int>(queue_count()),
                static_cast<unsigned short>(get_today()));
  return banner;
}

// A terminal's line ends.
std::string with_line_feeds(std::string text) {
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  return text;
}

// Why the directory could not take the lockfile.
std::string why_not_accessible() {
  std::FILE* probe = std::fopen(data_path("lockfile").c_str(), "wb");
  if (!probe) return std::strerror(errno);
  std::fclose(probe);
  std::remove(data_path("lockfile").c_str());
  return "not accessible";
}

}  // namespace

int run_status(const std::vector<std::string>& args) {
  std::string directory;
  if (args.size() == 2 && args[0] == "--data") {
    directory = args[1];
  } else if (!args.empty()) {
    std::cerr << "usage: mnemara status [--data DIR]\n";
    return 2;
  } else {
    directory = default_data_directory();
  }
  const diagnostics log("cannot open " + directory);
  if (lu_init(directory.c_str()) & lu_not_accessible) {
    std::cerr << "mnemara: cannot open the data directory " << directory << ": "
              << why_not_accessible() << '\n';
    return 2;
  }
  std::cout << with_line_feeds(start_banner()) << '\n';
  if (lu_deinit(0) != 0) {
    std::cerr << "mnemara: cannot save the database in " << directory << '\n';
    return 1;
  }
  return 0;
}

}  // namespace mnemara::cli
