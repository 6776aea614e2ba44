#include "server/direction_rule.h"

#include <algorithm>
#include <map>
#include <span>
#include <unordered_map>

namespace mnemara::server {
namespace {

using version_mask = std::uint64_t;
static_assert(versions_compared <= 64, "one bit per version");

version_mask bit(std::size_t i) { return version_mask{1} << i; }

// Every value each element id held in the versions compared, with the
// versions that held it.
struct element_history {
  struct value {
    element_print print;
    version_mask held_by = 0;
  };
  std::vector<value> values;
  version_mask any_value() const {
    version_mask mask = 0;
    for (const value& v : values) mask |= v.held_by;
    return mask;
  }
};

using history_by_id = std::unordered_map<std::uint32_t, element_history>;

history_by_id collect_histories(std::span<const version_summary> versions) {
  history_by_id histories;
  for (std::size_t i = 0; i < versions.size(); ++i) {
    for (const element_print& p : versions[i].summary.elements) {
      auto& values = histories[p.id].values;
      auto same =
          std::ranges::find_if(values, [&](const auto& v) { return v.print.same_content(p); });
      if (same == values.end()) same = values.insert(values.end(), {p, 0});
      same->held_by |= bit(i);
    }
  }
  return histories;
}

// The versions an element of the device allows as its base. An element no
// version had is the device's own; a value no version held is a change the
// device made to that version's element.
version_mask bases_for_element(const element_print& mine, const history_by_id& histories,
                               version_mask all) {
  const auto found = histories.find(mine.id);
  if (found == histories.end()) return all;
  for (const auto& value : found->second.values)
    if (value.print.same_content(mine)) return value.held_by;
  return found->second.any_value();
}

version_mask bases_for_queue(const database_summary& device,
                             std::span<const version_summary> versions, version_mask all) {
  std::map<queue_key, version_mask> held_by;
  for (std::size_t i = 0; i < versions.size(); ++i)
    for (const queue_key& key : versions[i].summary.queue) held_by[key] |= bit(i);
  version_mask mask = all;
  for (const queue_key& key : device.queue)
    if (const auto found = held_by.find(key); found != held_by.end()) mask &= found->second;
  return mask;
}

version_mask bases_for_categories(const database_summary& device,
                                  std::span<const version_summary> versions, version_mask all) {
  version_mask same = 0;
  for (std::size_t i = 0; i < versions.size(); ++i)
    if (versions[i].summary.categories_crc == device.categories_crc) same |= bit(i);
  return same != 0 ? same : all;
}

version_mask possible_bases(const device_clock& clock, const database_summary& device,
                            std::span<const version_summary> versions) {
  const version_mask all = versions.size() == 64 ? ~version_mask{0} : bit(versions.size()) - 1;
  version_mask mask = 0;
  for (std::size_t i = 0; i < versions.size(); ++i)
    if (versions[i].time_of_start == clock.time_of_start) mask |= bit(i);
  const history_by_id histories = collect_histories(versions);
  for (const element_print& mine : device.elements) {
    mask &= bases_for_element(mine, histories, all);
    if (mask == 0) return 0;
  }
  mask &= bases_for_queue(device, versions, all);
  return mask & bases_for_categories(device, versions, all);
}

// An older possible base is ruled out when it differs from the current
// version only in elements that the device holds with more scheduled reviews
// than the current version: the device went on from the current version.
bool ruled_out_by_reviews(const database_summary& device, const database_summary& older,
                          const database_summary& current) {
  if (older.queue != current.queue || older.categories_crc != current.categories_crc) return false;
  auto o = older.elements.begin();
  auto c = current.elements.begin();
  while (o != older.elements.end() || c != current.elements.end()) {
    if (o == older.elements.end() || c == current.elements.end() || o->id != c->id) return false;
    if (!o->same_content(*c)) {
      const element_print* mine = find_print(device, c->id);
      if (!mine || mine->rp <= c->rp) return false;
    }
    ++o;
    ++c;
  }
  return true;
}

bool holds_older_version(const device_clock& clock, const database_summary& device,
                         std::span<const version_summary> older) {
  return std::ranges::any_of(older, [&](const version_summary& v) {
    return v.time_of_start == clock.time_of_start && same_content(device, v.summary);
  });
}

direction choose_among_bases(const device_clock& clock, const database_summary& device,
                             std::span<const version_summary> versions, std::int64_t offset) {
  const version_mask bases = possible_bases(clock, device, versions);
  const std::size_t current_index = versions.size() - 1;
  const version_summary& current = versions.back();
  if (!(bases & bit(current_index)))
    return {decision_no_direction, direction_reason::changed_since_older};
  const std::int64_t last_change = std::int64_t{clock.last_modified} + offset;
  if (last_change + change_time_slack < current.stored_at)
    return {decision_no_direction, direction_reason::changes_predate_current};
  for (std::size_t i = 0; i < current_index; ++i) {
    if ((bases & bit(i)) && !ruled_out_by_reviews(device, versions[i].summary, current.summary))
      return {decision_no_direction, direction_reason::ambiguous_base};
  }
  return {decide_upload, direction_reason::changed_since_current};
}

}  // namespace

direction choose_direction(const device_clock& clock, const database_summary& device,
                           const std::vector<version_summary>& all_versions,
                           std::int64_t server_now) {
  const std::int64_t offset = server_now - std::int64_t{clock.now};
  if (offset > clock_tolerance || offset < -clock_tolerance)
    return {decision_clock_wrong, direction_reason::clock_wrong};
  if (all_versions.empty()) return {decide_upload, direction_reason::no_server_database};
  std::span<const version_summary> versions(all_versions);
  if (versions.size() > versions_compared) versions = versions.last(versions_compared);
  const version_summary& current = versions.back();
  if (clock.time_of_start == current.time_of_start && same_content(device, current.summary))
    return {decision_in_sync, direction_reason::in_sync};
  if (clock.last_modified == 0) return {decide_download, direction_reason::fresh_device};
  if (device.elements.empty() && device.queue.empty())
    return {decide_download, direction_reason::empty_device};
  if (clock.time_of_start != current.time_of_start)
    return {decide_download_if_same_database, direction_reason::other_database};
  if (holds_older_version(clock, device, versions.first(versions.size() - 1)))
    return {decide_download, direction_reason::unchanged_since_older};
  return choose_among_bases(clock, device, versions, offset);
}

const char* describe(direction_reason reason) {
  switch (reason) {
    case direction_reason::clock_wrong:
      return "device clock more than 30 minutes off";
    case direction_reason::no_server_database:
      return "account holds no database";
    case direction_reason::in_sync:
      return "device holds the current version";
    case direction_reason::fresh_device:
      return "device database never changed";
    case direction_reason::empty_device:
      return "device database holds no item";
    case direction_reason::other_database:
      return "device holds another database";
    case direction_reason::unchanged_since_older:
      return "device unchanged since an older version";
    case direction_reason::changed_since_current:
      return "device changed since the current version";
    case direction_reason::changed_since_older:
      return "device changed since an older version";
    case direction_reason::changes_predate_current:
      return "device's changes predate the current version";
    case direction_reason::ambiguous_base:
      return "cannot tell which version the device derives from";
  }
  return "unknown";
}

}  // namespace mnemara::server
