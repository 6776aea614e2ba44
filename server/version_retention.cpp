/*
 * Estimates the bytes a version takes in the store and picks the oldest version number to keep.
 * stored_bytes_of adds a fixed cost per row to the sizes of that row's texts and blobs.
 * oldest_kept_version combines a count limit with a byte limit, walking the versions newest first.
 */
#include "server/version_retention.h"

#include <algorithm>

#include "server/account_store.h"

namespace mnemara::server {
namespace {

constexpr std::int64_t element_row_bytes = 64;
constexpr std::int64_t queue_row_bytes = 32;
constexpr std::int64_t category_row_bytes = 64;
constexpr std::int64_t version_row_bytes = 128;

}  // namespace

// Example: two elements whose q and a total 30 bytes each, with no queue, no categories and empty
// weights and user_cases, give 128 + 2 × (64 + 30) = 316.
std::int64_t stored_bytes_of(const learning_database& db) {
  std::int64_t bytes =
      version_row_bytes + static_cast<std::int64_t>(db.weights.size() + db.user_cases.size());
  for (const stored_element& e : db.elements)
    bytes += element_row_bytes + static_cast<std::int64_t>(e.q.size() + e.a.size());
  for (const stored_queue_entry& entry : db.queue)
    bytes += queue_row_bytes + static_cast<std::int64_t>(entry.q.size() + entry.a.size());
  for (const stored_category& c : db.categories)
    bytes += category_row_bytes +
             static_cast<std::int64_t>(c.name.size() + c.qimg.size() + c.aimg.size() +
                                       c.qfont.size() + c.afont.size());
  return bytes;
}

// Beyond the count kept, and then, newest first, beyond the bytes an
// account may take; the current version stays whatever it takes.
std::int64_t oldest_kept_version(std::int64_t current,
                                 const std::vector<std::pair<std::int64_t, std::int64_t>>& sizes,
                                 const store_options& options) {
  // With current 10 and kept_versions 3, every version from 7 up stays by count; a
  // max_stored_bytes of zero or less turns the byte limit off.
  std::int64_t oldest_kept = current - options.kept_versions;
  if (options.max_stored_bytes <= 0) return oldest_kept;
  std::int64_t total = 0;
  for (const auto& [number, bytes] : sizes) {
    total += bytes;
    // The current version adds to the total but never becomes the cutoff. Example: limit 1000 and
    // sizes (10,400), (9,400), (8,400): the total reaches 1200 at 8, so the result is max(7, 9) =
    // 9.
    if (total > options.max_stored_bytes && number != current)
      return std::max(oldest_kept, number + 1);
  }
  return oldest_kept;
}

}  // namespace mnemara::server
