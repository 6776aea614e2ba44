// A database that cannot be read, explained: which file, why, and the
// newest backup that reads. The window's box and the command-line tool's
// line say the same, in English and Polish.
#pragma once

#include <optional>
#include <string>

#include "core/backups.h"
#include "core/binary_file.h"
#include "platform/bilingual_text.h"

namespace mnemara {

struct damaged_database {
  std::string directory;
  std::string file;  // elements.bin, or elements.xml when it stands alone
  bin_refusal why;
  std::optional<readable_backup> backup;
};

namespace damage_text {
inline constexpr bilingual_text caption{"Damaged Database", "Uszkodzona baza danych"};
inline constexpr bilingual_text open_backup{"Open the backup of %s", "Otwórz kopię z %s"};
inline constexpr bilingual_text show_folder{"Show the folder", "Pokaż folder"};
inline constexpr bilingual_text quit{"Quit", "Zakończ"};
inline constexpr bilingual_text backup_failed{"The backup of %s could not be put in place: %s",
                                              "Nie udało się przywrócić kopii z %s: %s"};
}  // namespace damage_text

// Why the file was refused, as a clause: "it ends in the middle of item 12 ...".
std::string damage_reason(const damaged_database& damage, text_language language);

// The box's text: the file and why, then the backup (date, items) or that
// there is none.
std::string damage_explanation(const damaged_database& damage, text_language language);

// One line for the command-line tool, naming the command that restores
// the backup.
std::string damage_line(const damaged_database& damage, text_language language);

}  // namespace mnemara
