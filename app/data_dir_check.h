// Opening the data directory at start: a folder of the settings that does
// not exist is created only when the user agrees (it may lie on a drive that
// is not connected, and an empty database there would hide the real one);
// one that cannot be used lets the user switch to the default folder, and
// the program gives up after the third try. Plain C++ over the session, so
// the stages are tested without message boxes.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "session/learning_session.h"
#include "settings/settings_record.h"

namespace mnemara::app {

enum class missing_folder_choice { create, use_default, quit };

struct data_dir_prompts {
  // The default folder; the settings store finds it (and makes its parent).
  std::function<std::string()> default_dir;
  // Tries to open the database there; false when the folder is not accessible.
  std::function<bool(const std::string& dir)> open;
  // The settings' folder does not exist (and is not the default one).
  std::function<missing_folder_choice(const std::string& missing, const std::string& default_dir)>
      missing;
  // Yes/No: use the default folder instead of the one that failed.
  std::function<bool(const std::string& failed, const std::string& default_dir)> use_default;
  // The program is about to end with 1; the text says why.
  std::function<void(const char* text)> give_up;
};

// Opens the settings' data directory, switching s.pathtodatadir to the
// default one when the user agrees. None when the database is open; else the
// program's exit code: 0 when the user refused the default folder or chose
// to quit, 1 when no folder could be used.
std::optional<int> open_data_directory(settings& s, text_language language,
                                       const data_dir_prompts& prompts);

// mkdir of the folder, then of the path without its last character (a
// trailing "/"); false when neither created a folder.
bool create_data_directory(const std::string& dir);

}  // namespace mnemara::app
