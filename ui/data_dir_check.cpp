/*
 * Makes sure the learning data directory exists and opens. It tries the configured folder, creates
 * it when needed, falls back to the default folder once the prompt agrees, and gives up through
 * the prompts otherwise.
 */
#include "ui/data_dir_check.h"

#include <sys/stat.h>

#include "ui/window_texts.h"

namespace mnemara {

bool create_data_directory(const std::string& dir) {
  // An existing folder that could not be opened counts as a failure too.
  if (::mkdir(dir.c_str(), 0777) == 0) return true;
  if (dir.size() < 2) return false;
  // Retries without the last character: e.g. "/home/u/data/" is retried as "/home/u/data".
  return ::mkdir(dir.substr(0, dir.size() - 1).c_str(), 0777) == 0;
}

std::optional<int> open_data_directory(settings& s, text_language language,
                                       const data_dir_prompts& prompts) {
  if (prompts.open(s.pathtodatadir)) return std::nullopt;
  if (!create_data_directory(s.pathtodatadir)) {
    const std::string failed = s.pathtodatadir;
    default_data_dir(s);
    // Returns 0 when the default folder is declined, 1 after giving up, and nullopt once a folder
    // opens.
    if (!prompts.use_default(failed, s.pathtodatadir)) return 0;
  }
  if (prompts.open(s.pathtodatadir)) return std::nullopt;
  if (!create_data_directory(s.pathtodatadir)) {
    prompts.give_up(in_language(window_text::not_accessible, language));
    return 1;
  }
  if (prompts.open(s.pathtodatadir)) return std::nullopt;
  prompts.give_up(in_language(window_text::not_accessible_give_up, language));
  return 1;
}

}  // namespace mnemara
