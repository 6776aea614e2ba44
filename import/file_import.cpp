/*
 * Imports one package or tab-separated file into a learning session in stages: the category option
 * and file type are checked, the file is read into a package_contents, packages also load the card
 * list of earlier imports, and apply_plan applies the items. A failure at any stage ends the
 * import with a single refusal line. The card list is queued for saving only after apply_plan
 * succeeded. Warnings gathered while reading are returned whether or not the import goes on.
 */
#include "import/file_import.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>

#include "import/import_texts.h"
#include "import/new_items.h"
#include "import/package_reader.h"
#include "platform/system_error_text.h"
#include "session/category_path.h"
#include "session/formatted.h"
#include "session/item_batch.h"

namespace mnemara {
namespace {

// 256 MiB, checked before the whole file is read into one string; the refusal states it as 256 by
// shifting back by 20.
constexpr std::uintmax_t tab_separated_limit = std::uintmax_t{256} << 20;

enum class file_kind { package, tab_separated, unknown };

file_kind kind_of(const std::string& file) {
  // Lowercased first, so .APKG and .Txt are recognized; a name without an extension is unknown.
  std::string extension = std::filesystem::path(file).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".apkg" || extension == ".colpkg") return file_kind::package;
  if (extension == ".tsv" || extension == ".txt") return file_kind::tab_separated;
  return file_kind::unknown;
}

std::optional<read_failure> read_tab_separated(const std::string& file, text_language language,
                                               std::vector<planned_item>& items) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error)
    return read_failure{import_text::cannot_read, system_error_text(error.value(), language)};
  if (size > tab_separated_limit)
    return read_failure{import_text::cannot_read,
                        formatted(in_language(import_text::file_too_large, language),
                                  static_cast<unsigned long long>(tab_separated_limit >> 20))};
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // The stream fails when the file could not be opened; no errno is kept, so EIO's text stands for
  // the cause.
  if (!in) return read_failure{import_text::cannot_read, system_error_text(EIO, language)};
  parsed_items parsed = parse_tab_separated(text.str());
  if (parsed.refused) {
    // The same words as mnemara add's, after the line number.
    return read_failure{{"%s", "%s"},
                        std::to_string(parsed.refused->line) + ": " +
                            in_language(fault_text(parsed.refused->fault), language)};
  }
  for (new_item& item : parsed.items) {
    planned_item planned;
    planned.question = std::move(item.question);
    planned.answer = std::move(item.answer);
    // A category path that does not parse leaves the item with none.
    if (item.category)
      planned.category = category_path_names(*item.category).value_or(std::vector<std::string>{});
    items.push_back(std::move(planned));
  }
  return std::nullopt;
}

std::string media_not_copied_text(const media_copy_failure& failure, text_language language) {
  const std::string why = system_error_text(failure.system_error, language);
  return formatted(in_language(import_text::media_not_copied, language), failure.name.c_str(),
                   failure.folder.c_str(), why.c_str());
}

// A file that cannot be opened gives an empty string.
std::string read_whole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The cards earlier imports placed, those of one not saved yet included; a
// damaged list is only a warning, as the items are then found by their texts.
imported_cards earlier_cards(const learning_session& session, text_language language,
                             std::vector<std::string>& warnings) {
  const std::string name(imported_cards_file);
  const std::filesystem::path path = std::filesystem::path(session.data_directory()) / name;
  // A list written in this session but not saved yet is taken before the file on disk, so a second
  // import in one session sees the first one's cards.
  const std::string* unsaved = session.unsaved_file(name);
  std::error_code error;
  // No list, or one whose existence cannot be checked, means no earlier cards and no warning.
  if (!unsaved && !std::filesystem::exists(path, error)) return {};
  std::optional<imported_cards> cards = parse_imported_cards(unsaved ? *unsaved : read_whole(path));
  if (cards) return std::move(*cards);
  warnings.push_back(
      formatted(in_language(import_text::damaged_card_list, language), path.string().c_str()));
  return {};
}

std::string summary(const import_counts& counts, text_language language) {
  std::string line = formatted(in_language(import_text::summary, language), counts.items(),
                               counts.queued, counts.scheduled, counts.media);
  // The updated and empty-card phrases are added only when their counts are not zero.
  if (counts.updated)
    line += formatted(in_language(import_text::updated, language), counts.updated);
  if (counts.empty_cards)
    line += formatted(in_language(import_text::empty_cards, language), counts.empty_cards);
  return line;
}

std::string refusal(const import_request& request, const read_failure& failure,
                    text_language language) {
  return request.file + ": " +
         formatted(in_language(failure.what, language), failure.detail.c_str());
}

}  // namespace

import_report import_file(learning_session& session, const import_request& request) {
  const text_language language = session.language();
  import_report report;
  std::vector<std::string> under;
  // Checked before anything is read, so a bad path refuses the import at once.
  if (request.category) {
    const auto names = category_path_names(*request.category);
    if (!names) {
      report.line = "--category: " + std::string(in_language(import_text::bad_category, language));
      return report;
    }
    under = *names;
  }
  const file_kind kind = kind_of(request.file);
  if (kind == file_kind::unknown) {
    report.line = refusal(request, {import_text::unknown_type, {}}, language);
    return report;
  }
  const scratch_folder scratch;
  media_placement media(std::filesystem::path(session.data_directory()) / "media");
  package_contents contents;
  std::optional<read_failure> failure;
  // An empty path means no scratch folder could be made, and the file is not read at all.
  if (scratch.path().empty()) {
    failure = read_failure{import_text::cannot_read,
                           in_language(import_text::no_scratch_folder, language)};
  } else if (kind == file_kind::package) {
    failure = read_package(request.file, scratch.path(), media, language, contents);
  } else {
    failure = read_tab_separated(request.file, language, contents.items);
  }
  // The reader's warnings are kept even when it failed, so they show with the refusal.
  report.warnings = std::move(contents.warnings);
  if (failure) {
    report.line = refusal(request, *failure, language);
    return report;
  }
  imported_cards cards;
  // Only packages are matched against earlier imports' cards; tab-separated items get an empty
  // list.
  if (kind == file_kind::package) cards = earlier_cards(session, language, report.warnings);
  const apply_result applied =
      apply_plan(contents.items, media, under, existing_category(request.default_category), cards);
  if (applied.failure) {
    report.line = request.file + ": " +
                  (applied.failure == apply_failure::no_room
                       ? std::string(in_language(import_text::no_room, language))
                       : media_not_copied_text(*applied.media_failure, language));
    return report;
  }
  // Queued only after apply_plan succeeded, so a refused import leaves the list as it was.
  if (kind == file_kind::package)
    session.write_when_saved(std::string(imported_cards_file), imported_cards_text(cards));
  report.imported = true;
  report.counts = applied.counts;
  // Empty cards are counted while the package is read, not by apply_plan.
  report.counts.empty_cards = contents.empty_cards;
  report.line = summary(report.counts, language);
  return report;
}

}  // namespace mnemara
