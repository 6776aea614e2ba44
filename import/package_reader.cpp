/*
 * Turns a package into planned items for the caller's contents. package_reader first opens the zip
 * through package_members and unpacks the chosen collection into the scratch folder, where
 * read_collection reads it. It then reads the media map and converts each note's cards into
 * question and answer markup. Media a card refers to are unpacked once each into numbered scratch
 * files and handed to media_placement. Every unpacked byte counts toward a total cap, and breaking
 * it or damage to a member ends the read with failure_. Smaller problems become warnings, each
 * said once.
 */
#include "import/package_reader.h"

#include <stdlib.h>

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <system_error>

#include "import/card_template.h"
#include "import/collection_days.h"
#include "import/html_markup.h"
#include "import/import_texts.h"
#include "import/package_collection.h"
#include "import/package_members.h"
#include "session/formatted.h"
#include "session/item_batch.h"

namespace mnemara {
namespace {

// What a package may unpack to: a zip bomb stops here.
constexpr std::uint64_t collection_limit = std::uint64_t{1} << 30;
// Caps: the collection at 1 GiB, each media file at 256 MiB, and everything unpacked from one
// package, the collection included, at 4 GiB.
constexpr std::uint64_t media_file_limit = std::uint64_t{256} << 20;
constexpr std::uint64_t unpacked_limit = std::uint64_t{4} << 30;

constexpr std::size_t longest_text = longest_item_text;

// With keep_empty false, "a::::b" gives ["a", "b"]; with true, "x\x1f\x1fy" gives ["x", "", "y"],
// keeping field positions.
std::vector<std::string> split(std::string_view text, std::string_view separator, bool keep_empty) {
  std::vector<std::string> parts;
  for (;;) {
    const std::size_t at = text.find(separator);
    const std::string_view part = text.substr(0, at);
    if (keep_empty || !part.empty()) parts.emplace_back(part);
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + separator.size());
  }
}

// A deck "a::b/c" is the category b/c under a: the "/" of a name becomes a
// division slash, which reads the same, so that our paths keep their levels.
std::vector<std::string> category_names(std::string_view deck) {
  // Empty parts are dropped, so "::a::" names just the one category "a".
  std::vector<std::string> names = split(deck, "::", false);
  for (std::string& name : names)
    for (std::size_t at; (at = name.find('/')) != std::string::npos;) name.replace(at, 1, "\u2215");
  return names;
}

class package_reader {
 public:
  // scratch_ is a reference, so the caller's path has to outlive the reader.
  package_reader(const std::string& path, const std::filesystem::path& scratch,
                 media_placement& media, text_language language, package_contents& contents)
      : members_(path, language),
        scratch_(scratch),
        media_(media),
        language_(language),
        contents_(contents) {}

  std::optional<read_failure> read() {
    // open() must come first: it chooses collection() and whether members are compressed.
    if (std::optional<read_failure> refused = members_.open()) return refused;
    const std::filesystem::path copy = scratch_ / "collection";
    if (!members_.extract(members_.collection(), copy, collection_limit))
      return read_failure{import_text::damaged_package, members_.failure()};
    // The collection's unpacked size counts toward unpacked_limit together with the media
    // extracted later.
    unpacked_ = std::filesystem::file_size(copy);
    bilingual_text collection_fault;
    const std::optional<package_collection> collection =
        read_collection(copy.string(), collection_fault);
    if (!collection)
      return read_failure{import_text::damaged_collection,
                          in_language(collection_fault, language_)};
    if (std::optional<read_failure> refused = members_.media_entries(entries_)) return refused;
    // collection_days is built from the collection's rules and creation day, which schedule_of
    // needs.
    const collection_days days(collection->rules, collection->created, database_start());
    for (const package_note& note : collection->notes) {
      add_note(*collection, days, note);
      // failure_ is set only by media_path, so damage found in one note's media stops the whole
      // read, and later notes are not looked at.
      if (failure_) return failure_;
    }
    return std::nullopt;
  }

 private:
  void add_note(const package_collection& collection, const collection_days& days,
                const package_note& note) {
    // The cards multimap is keyed by note, so this gives the note's cards in ord order.
    const auto [first, end] = collection.cards.equal_range(note.id);
    if (first == end) return;  // a note without cards is never shown
    // Kept so that warn can name the note being converted.
    note_ = note.id;
    // keep_empty keeps empty fields so each lines up with its field name, and there is always at
    // least one, so fields[0] exists.
    const std::vector<std::string> fields = split(note.fields, "\x1f", true);
    const auto type = collection.notetypes.find(note.notetype);
    for (auto card = first; card != end; ++card) {
      std::optional<planned_item> item =
          type == collection.notetypes.end()
              ? item_without_template(fields)
              : item_from_template(type->second, fields, card->second);
      // The refused card was already counted as empty or warned about as too long.
      if (!item) continue;
      const package_card& c = card->second;
      if (is_scheduled(c))
        item->schedule =
            schedule_of(c, reviews_of(collection, c.id), days, collection.rules.scheduler);
      // A card whose deck is not in the map keeps planned_item's default category.
      if (const auto deck = collection.decks.find(c.deck); deck != collection.decks.end())
        item->category = category_names(deck->second);
      // Note ids are milliseconds: 1700000000123 becomes 1700000000 seconds, and a negative id
      // becomes 0.
      item->created = static_cast<std::uint32_t>(
          std::clamp<std::int64_t>(note.id / 1000, 0, std::numeric_limits<std::uint32_t>::max()));
      item->card = c.id;
      contents_.items.push_back(std::move(*item));
    }
  }

  // The card's sides from its template; none when it shows nothing of the
  // note or is too long.
  std::optional<planned_item> item_from_template(const package_notetype& type,
                                                 const std::vector<std::string>& fields,
                                                 const package_card& card) {
    // A cloze type's cards share its first template, one per cloze number.
    const auto chosen =
        std::find_if(type.templates.begin(), type.templates.end(),
                     [&](const package_template& t) { return type.cloze || t.ord == card.ord; });
    // A normal type without a template of the card's ord shows nothing and is counted as empty.
    if (chosen == type.templates.end()) return passed_over_as_empty();
    // Cloze ords start at 0 and cloze numbers at 1, so ord 2 renders cloze 3; 0 means the type is
    // not cloze.
    const int cloze = type.cloze ? card.ord + 1 : 0;
    const rendered_side front =
        render_template(chosen->front, {type.fields, fields, cloze, card_side::front, {}});
    // An unfilled front means the card shows nothing of the note, so the back is not rendered.
    if (!front.filled) return passed_over_as_empty();
    const rendered_side back =
        render_template(chosen->back, {type.fields, fields, cloze, card_side::back, front.html});
    // A cut side is refused instead of being imported shortened.
    if (front.cut || back.cut) return too_long();
    return checked_item(converted(front.html), converted(answer_part(back.html, front.html)));
  }

  // A note of a type the collection lacks: its first field asks, the
  // others answer.
  std::optional<planned_item> item_without_template(const std::vector<std::string>& fields) {
    // Empty converted fields are skipped: ["Q", "", "A", "B"] gives the answer "A\nB".
    std::string answer;
    for (std::size_t i = 1; i < fields.size(); ++i) {
      const std::string text = converted(fields[i]);
      if (text.empty()) continue;
      if (!answer.empty()) answer += '\n';
      answer += text;
    }
    return checked_item(converted(fields[0]), std::move(answer));
  }

  std::optional<planned_item> checked_item(std::string question, std::string answer) {
    // Only an empty question is refused; an empty answer is allowed.
    if (question.empty()) return passed_over_as_empty();
    if (question.size() > longest_text || answer.size() > longest_text) return too_long();
    planned_item item;
    item.question = std::move(question);
    item.answer = std::move(answer);
    return item;
  }

  std::optional<planned_item> passed_over_as_empty() {
    ++contents_.empty_cards;
    return std::nullopt;
  }

  std::optional<planned_item> too_long() {
    warn(import_text::too_long, "");
    return std::nullopt;
  }

  // Returns a reference, so a card without reviews gets the shared static empty list and not a
  // temporary.
  static const std::vector<package_review>& reviews_of(const package_collection& collection,
                                                       std::int64_t card) {
    static const std::vector<package_review> none;
    const auto found = collection.reviews.find(card);
    return found == collection.reviews.end() ? none : found->second;
  }

  std::string converted(std::string_view html) {
    // Each media name the HTML refers to is resolved through media_path; none drops the reference.
    return markup_from_html(
        html, [this](std::string_view name, media_kind) { return media_path(std::string(name)); });
  }

  std::optional<std::string> media_path(const std::string& name) {
    // Checked before anything is unpacked or placed.
    if (!is_safe_media_name(name)) {
      warn(import_text::refused_media_name, name);
      return std::nullopt;
    }
    const auto entry = entries_.find(name);
    // A name listed in the map without its member counts as missing. The reference is still
    // written, as media/name.
    if (entry == entries_.end() || !members_.has(entry->second)) {
      warn(import_text::media_missing, name);
      return "media/" + name;
    }
    // Numbered here: an entry's own name could lead out of the scratch folder.
    auto [extracted, fresh] = extracted_.try_emplace(
        entry->second, scratch_ / ("media-" + std::to_string(extracted_.size())));
    // The argument is evaluated before inserting, so the first entry gets media-0, the next
    // media-1. A repeated entry reuses its file and is not unpacked again.
    const std::filesystem::path& file = extracted->second;
    if (fresh) {
      if (!members_.extract(entry->second, file, media_file_limit)) {
        failure_ = read_failure{import_text::damaged_package, members_.failure()};
        return std::nullopt;
      }
      // Only a freshly unpacked file adds to the total, so a shared medium counts once.
      unpacked_ += std::filesystem::file_size(file);
      if (unpacked_ > unpacked_limit) {
        failure_ = read_failure{import_text::damaged_package,
                                formatted(in_language(import_text::unpacks_too_large, language_),
                                          static_cast<unsigned long long>(unpacked_limit >> 30))};
        return std::nullopt;
      }
    }
    // place may return another name than the one asked for, and that name goes into the markup.
    const std::optional<std::string> placed = media_.place(name, file);
    if (!placed) {
      warn(import_text::no_media_name_free, name);
      return std::nullopt;
    }
    return "media/" + *placed;
  }

  // Once each: a note's cards share its fields and media.
  void warn(bilingual_text text, const std::string& name) {
    // The text holds the note id and the name, so identical warnings repeat only when the same
    // note and name come up again, as for a note's several cards.
    std::string warning =
        formatted(in_language(text, language_), static_cast<long long>(note_), name.c_str());
    // insert's second member is true only the first time, so a repeated warning is added once.
    if (warned_.insert(warning).second) contents_.warnings.push_back(std::move(warning));
  }

  package_members members_;
  const std::filesystem::path& scratch_;
  media_placement& media_;
  text_language language_;
  package_contents& contents_;
  std::map<std::string, std::string> entries_;              // file name -> entry
  std::map<std::string, std::filesystem::path> extracted_;  // entry -> scratch file
  std::uint64_t unpacked_ = 0;
  std::int64_t note_ = 0;
  std::optional<read_failure> failure_;
  std::set<std::string> warned_;
};

}  // namespace

scratch_folder::scratch_folder() {
  std::error_code error;
  std::string pattern =
      (std::filesystem::temp_directory_path(error) / "mnemara-import-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place; path_ stays empty when the temp directory or mkdtemp
  // fails.
  if (!error && ::mkdtemp(pattern.data())) path_ = pattern;
}

scratch_folder::~scratch_folder() {
  std::error_code error;
  // Only a folder that was made is removed, contents and all; errors are dropped because a
  // destructor has nowhere to report them.
  if (!path_.empty()) std::filesystem::remove_all(path_, error);
}

std::optional<read_failure> read_package(const std::string& path,
                                         const std::filesystem::path& scratch,
                                         media_placement& media, text_language language,
                                         package_contents& contents) {
  // The reader lives only for this call; its results are the return value and what it added to
  // `contents`.
  return package_reader(path, scratch, media, language, contents).read();
}

}  // namespace mnemara
