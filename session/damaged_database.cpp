/*
 * Turns a damaged_database record into text in the chosen language. damage_reason picks a clause
 * from the refusal's reason. damage_explanation and damage_line each wrap that clause in the
 * cannot_read sentence and add the backup part: as two paragraphs for the box, or as one line for
 * the command-line tool. Every text is a bilingual_text pair resolved by in_language and filled in
 * by formatted, so each call's arguments must match the %-directives of both languages in order.
 */
#include "session/damaged_database.h"

#include "platform/system_error_text.h"
#include "session/formatted.h"

namespace mnemara {
namespace {

// Each Polish format takes the same directives, in the same order, as its English one. Changing
// one side without the other breaks the formatted call that fills it.
constexpr bilingual_text cannot_open{"it cannot be opened (%s)", "nie można go otworzyć (%s)"};
constexpr bilingual_text other_layout{
    "it is not a database of this program's format (its version field is %u, not 12)",
    "to nie jest baza w formacie tego programu (pole wersji to %u, a nie 12)"};
constexpr bilingual_text cut_short{
    "it ends in the middle of item %u (the file has %llu bytes): it was cut short, for "
    "example by a crash or a full disk",
    "kończy się w połowie jednostki %u (plik ma %llu bajtów): został ucięty, na przykład przez "
    "awarię lub pełny dysk"};
constexpr bilingual_text bad_category{
    "a category name in it is longer than the program ever writes: the file is damaged",
    "nazwa kategorii w nim jest dłuższa, niż program kiedykolwiek zapisuje: plik jest "
    "uszkodzony"};
constexpr bilingual_text bad_xml{"it is not a readable XML database", "nie jest czytelną bazą XML"};
constexpr bilingual_text cannot_read{"%s in %s cannot be read: %s.",
                                     "Nie można odczytać pliku %s w %s: %s."};
constexpr bilingual_text backup_offer{
    "The newest backup that reads is of %s (items: %u). Opening it puts it in the damaged "
    "file's place; the damaged file is kept in %s.",
    "Najnowsza czytelna kopia jest z %s (jednostek: %u). Otwarcie jej zastąpi uszkodzony plik, "
    "który zostanie zachowany w %s."};
constexpr bilingual_text no_backup{"There is no backup that reads in %s.",
                                   "W %s nie ma czytelnej kopii."};
constexpr bilingual_text line_with_backup{
    "%s; the newest backup that reads is of %s (items: %u): mnemara restore-backup --data %s %s",
    "%s; najnowsza czytelna kopia jest z %s (jednostek: %u): mnemara restore-backup --data %s %s"};
constexpr bilingual_text line_without_backup{"%s; there is no backup that reads in %s",
                                             "%s; w %s nie ma czytelnej kopii"};

// The box and the line both call this, so they name the same folder.
std::string backups_path(const damaged_database& damage) {
  return damage.directory + backups_folder;
}

// "... cannot be read: why" without its full stop, for the one line.
std::string without_full_stop(std::string text) {
  // cannot_read ends with a full stop in both languages. The one line goes on after the cause with
  // "; ", so the stop is dropped. An empty text is returned as it is.
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

}  // namespace

std::string damage_reason(const damaged_database& damage, text_language language) {
  const auto text = [language](bilingual_text t) { return in_language(t, language); };
  // Any file other than elements.bin is the XML database, whose refusal carries no bin_refusal
  // detail, so it gets the one generic clause.
  if (damage.file != "elements.bin") return text(bad_xml);
  switch (damage.why.why) {
    case bin_refusal::reason::cannot_open:
      return formatted(text(cannot_open), system_error_text(damage.why.error, language).c_str());
    case bin_refusal::reason::other_layout:
      return formatted(text(other_layout), static_cast<unsigned>(damage.why.version));
    case bin_refusal::reason::cut_short:
      // items_before counts the items read whole, so the broken one is the next: with 11 read, the
      // text says "item 12".
      return formatted(text(cut_short), static_cast<unsigned>(damage.why.items_before + 1),
                       static_cast<unsigned long long>(damage.why.file_bytes));
    case bin_refusal::reason::category_name_too_long:
    // These two cases, and any value the switch does not list, reach the clause after it.
    case bin_refusal::reason::none:
      break;
  }
  return text(bad_category);
}

std::string damage_explanation(const damaged_database& damage, text_language language) {
  const auto text = [language](bilingual_text t) { return in_language(t, language); };
  // Paragraph one names the file, the directory and the reason clause. A blank line then parts it
  // from the backup paragraph.
  std::string out = formatted(text(cannot_read), damage.file.c_str(), damage.directory.c_str(),
                              damage_reason(damage, language).c_str());
  out += "\n\n";
  if (damage.backup)
    out += formatted(text(backup_offer), damage.backup->file.date.c_str(), damage.backup->items,
                     backups_path(damage).c_str());
  else
    out += formatted(text(no_backup), backups_path(damage).c_str());
  return out;
}

std::string damage_line(const damaged_database& damage, text_language language) {
  const auto text = [language](bilingual_text t) { return in_language(t, language); };
  const std::string cause =
      without_full_stop(formatted(text(cannot_read), damage.file.c_str(), damage.directory.c_str(),
                                  damage_reason(damage, language).c_str()));
  if (!damage.backup)
    return formatted(text(line_without_backup), cause.c_str(), backups_path(damage).c_str());
  // The date fills two places: the text's "of %s", and the last argument of the restore-backup
  // command, with the data directory before it as --data.
  return formatted(text(line_with_backup), cause.c_str(), damage.backup->file.date.c_str(),
                   damage.backup->items, damage.directory.c_str(),
                   damage.backup->file.date.c_str());
}

}  // namespace mnemara
