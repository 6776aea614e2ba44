#include "app/data_dir_check.h"

#include <sys/stat.h>

#include <cerrno>
#include <string_view>

#include "app/app_texts.h"

namespace mnemara::app {
namespace {

// Nothing at all is there: a file or a folder that cannot be read is not
// missing, it fails.
bool folder_missing(const std::string& dir) {
  struct stat st {};
  return ::stat(dir.c_str(), &st) != 0 && errno == ENOENT;
}

std::string_view without_trailing_slashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

}  // namespace

bool create_data_directory(const std::string& dir) {
  // An existing folder that could not be opened counts as a failure too.
  if (::mkdir(dir.c_str(), 0777) == 0) return true;
  if (dir.size() < 2) return false;
  return ::mkdir(dir.substr(0, dir.size() - 1).c_str(), 0777) == 0;
}

std::optional<int> open_data_directory(settings& s, text_language language,
                                       const data_dir_prompts& prompts) {
  if (prompts.open(s.pathtodatadir)) return std::nullopt;
  bool on_default = false;
  // The default folder is simply made, as on a first start.
  const std::string default_dir = prompts.default_dir();
  if (folder_missing(s.pathtodatadir) &&
      without_trailing_slashes(s.pathtodatadir) != without_trailing_slashes(default_dir)) {
    switch (prompts.missing(s.pathtodatadir, default_dir)) {
      case missing_folder_choice::quit:
        return 0;
      case missing_folder_choice::use_default:
        s.pathtodatadir = default_dir;
        on_default = true;
        break;
      case missing_folder_choice::create:
        break;
    }
  }
  if (!on_default && !create_data_directory(s.pathtodatadir)) {
    const std::string failed = s.pathtodatadir;
    s.pathtodatadir = default_dir;
    if (!prompts.use_default(failed, s.pathtodatadir)) return 0;
  }
  if (prompts.open(s.pathtodatadir)) return std::nullopt;
  if (!create_data_directory(s.pathtodatadir)) {
    prompts.give_up(in_language(app_text::not_accessible, language));
    return 1;
  }
  if (prompts.open(s.pathtodatadir)) return std::nullopt;
  prompts.give_up(in_language(app_text::not_accessible_give_up, language));
  return 1;
}

}  // namespace mnemara::app
