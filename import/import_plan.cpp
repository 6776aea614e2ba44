/*
 * Applies a gathered import plan in a fixed order. It first collects the distinct full category
 * paths and refuses with no_room when the missing ones do not fit. It then copies every pending
 * media file, and only after that creates categories and adds or places items through one
 * item_batch. The map `categories` links the passes: its keys are full paths, and its values start
 * at -1 and become category numbers once the categories exist.
 */
#include "import/import_plan.h"

#include <map>

#include "session/category_path.h"
#include "session/item_batch.h"

namespace mnemara {
namespace {

// Joins the import's root with the item's own path, for example {"Lang"} and {"Deck","Sub"} into
// {"Lang","Deck","Sub"}.
std::vector<std::string> full_path(const std::vector<std::string>& under,
                                   const std::vector<std::string>& category) {
  std::vector<std::string> path = under;
  path.insert(path.end(), category.begin(), category.end());
  // queue.txt nests no deeper.
  if (path.size() > deepest_category_path) path.resize(deepest_category_path);
  return path;
}

}  // namespace

apply_result apply_plan(const std::vector<planned_item>& items, const media_placement& media,
                        const std::vector<std::string>& under, std::uint16_t default_category,
                        imported_cards& cards) {
  apply_result result;
  // The std::map keeps each path once however many items share it, so each category is checked and
  // created a single time.
  std::map<std::vector<std::string>, int> categories;
  for (const planned_item& item : items) {
    const std::vector<std::string> path = full_path(under, item.category);
    if (!path.empty()) categories.emplace(path, -1);
  }
  std::vector<std::vector<std::string>> paths;
  for (const auto& [path, index] : categories) paths.push_back(path);
  if (!room_for_categories(missing_categories(paths))) {
    result.failure = apply_failure::no_room;
    return result;
  }
  if (std::optional<media_copy_failure> why = media.copy_all()) {
    result.failure = apply_failure::media_not_copied;
    result.media_failure = std::move(why);
    return result;
  }
  result.counts.media = media.copies();
  for (auto& [path, index] : categories) index = add_category_names(path).value_or(0);
  item_batch batch;
  for (const planned_item& item : items) {
    const std::vector<std::string> path = full_path(under, item.category);
    const auto category =
        static_cast<std::uint16_t>(path.empty() ? default_category : categories[path]);
    if (!item.card) {
      batch.add(item.question, item.answer, category, item.schedule, item.created);
      continue;
    }
    const auto earlier = cards.find(*item.card);
    const placed_item placed =
        batch.place(item.question, item.answer, category,
                    earlier == cards.end() ? std::nullopt : std::optional(earlier->second),
                    item.schedule, item.created);
    if (placed.result == placement::updated) ++result.counts.updated;
    // Written for new and updated placements alike, so a card that appears twice in `items` is
    // placed the second time against its first placement.
    cards[*item.card] = placed.identity;
  }
  result.counts.scheduled = batch.scheduled();
  result.counts.queued = batch.queued();
  return result;
}

}  // namespace mnemara
