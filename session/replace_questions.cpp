/*
 * Builds the confirmation texts asked before an import or an export replaces changes the other
 * side lacks, by filling a two-language template with an item count, a date or an account name.
 * Dates come from time_text with their trailing line break trimmed. An import uses the
 * never-synced wording when there is no sync mark. An export first moves the server's modification
 * time onto this computer's clock by subtracting the server's clock offset.
 */
#include "session/replace_questions.h"

#include "calendar/calendar.h"
#include "session/formatted.h"

namespace mnemara {
namespace {

// The %u takes the item count and the %s the date of the last sync, in that order in both
// languages, as import_question_text passes them.
constexpr bilingual_text import_since_last_sync{
    "This replaces the %u items on this computer with the server's copy; changes made here "
    "since the last sync (%s) will be lost. Import anyway?",
    "Import zastąpi bazę na tym komputerze (liczba elementów: %u) kopią z serwera; zmiany "
    "wprowadzone tutaj od ostatniej synchronizacji (%s) zostaną utracone. Czy mimo to "
    "importować?"};
// Only a %u for the item count: with no sync mark there is no date to show.
constexpr bilingual_text import_never_synced{
    "This replaces the %u items on this computer with the server's copy; changes made here "
    "that were never synced with this server will be lost. Import anyway?",
    "Import zastąpi bazę na tym komputerze (liczba elementów: %u) kopią z serwera; zmiany "
    "wprowadzone tutaj, których nie zsynchronizowano z tym serwerem, zostaną utracone. Czy "
    "mimo to importować?"};
// The first %s is the date of the server's change and the second the account name; both languages
// keep that order.
constexpr bilingual_text export_over_other_changes{
    "The server has changes from another device, made %s, that this computer does not have. "
    "Exporting replaces them with the database on this computer; the server keeps the replaced "
    "version, and \"mnemara-syncd account restore %s\" on the server brings it back. Export "
    "anyway?",
    "Na serwerze są zmiany z innego urządzenia, wprowadzone %s, których nie ma na tym "
    "komputerze. Eksport zastąpi je bazą z tego komputera; serwer zachowa zastąpioną wersję, a "
    "polecenie \"mnemara-syncd account restore %s\" na serwerze ją przywróci. Czy mimo to "
    "eksportować?"};

// time_text without its line break.
std::string date_text(time_value t) {
  std::string text = time_text(t);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

std::string import_question_text(std::uint32_t items, const std::optional<sync_mark>& mark,
                                 text_language language) {
  // No mark means this server was never synced with, so the wording without a date is used.
  if (!mark)
    return formatted(in_language(import_never_synced, language), static_cast<unsigned>(items));
  // The date is kept in a named string so that its c_str stays valid through the formatted call.
  const std::string date = date_text(static_cast<time_value>(mark->synced_at));
  return formatted(in_language(import_since_last_sync, language), static_cast<unsigned>(items),
                   date.c_str());
}

std::string export_question_text(const server_state& server, std::string_view account,
                                 text_language language) {
  // The server keeps its own clock; the offset puts the change on this one.
  const auto made = static_cast<time_value>(server.last_modified - server.clock_offset);
  const std::string date = date_text(made);
  // A string_view need not end in a terminator, so the account is copied into a string before its
  // c_str is passed to formatted.
  const std::string name(account);
  return formatted(in_language(export_over_other_changes, language), date.c_str(), name.c_str());
}

}  // namespace mnemara
