#include "server/direction_rule.h"

#include <algorithm>
#include <span>
#include <tuple>

namespace mnemara::server {
namespace {

using version_mask = std::uint64_t;
static_assert(versions_compared <= 64, "one bit per version");

version_mask bit(std::size_t i) { return version_mask{1} << i; }

// Every value each element id held in the versions compared, with the
// versions that held it: sorted by id, one entry per distinct value. Flat,
// so that its size is known before it is built (history_bytes).
struct held_value {
  element_print print;
  version_mask held_by = 0;
};
using history = std::vector<held_value>;

bool by_id_then_content(const held_value& x, const held_value& y) {
  const element_print& a = x.print;
  const element_print& b = y.print;
  return std::tie(a.id, a.q_crc, a.a_crc, a.fields_crc) <
         std::tie(b.id, b.q_crc, b.a_crc, b.fields_crc);
}

history collect_history(std::span<const version_summary> versions) {
  history all;
  std::size_t total = 0;
  for (const version_summary& v : versions) total += v.summary.elements.size();
  all.reserve(total);
  for (std::size_t i = 0; i < versions.size(); ++i)
    for (const element_print& p : versions[i].summary.elements) all.push_back({p, bit(i)});
  std::ranges::sort(all, by_id_then_content);
  // One entry per value, holding the versions of all its copies.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (kept > 0 && all[kept - 1].print.id == all[i].print.id &&
        all[kept - 1].print.same_content(all[i].print)) {
      all[kept - 1].held_by |= all[i].held_by;
      continue;
    }
    all[kept++] = all[i];
  }
  all.resize(kept);
  return all;
}

bool shares_a_text(const element_print& a, const element_print& b) {
  return a.q_crc == b.q_crc || a.a_crc == b.a_crc;
}

// The question and answer fingerprints of every element of the device,
// sorted: where an item it holds went when its id changed, or what a queue
// entry it learnt became. Built at the first question, which few syncs ask.
class device_texts {
 public:
  explicit device_texts(const database_summary& device) : device_(device) {}
  bool holds(std::uint32_t q_crc, std::uint32_t a_crc) const {
    if (!built_) {
      texts_.reserve(device_.elements.size());
      for (const element_print& p : device_.elements) texts_.emplace_back(p.q_crc, p.a_crc);
      std::ranges::sort(texts_);
      built_ = true;
    }
    return std::ranges::binary_search(texts_, std::pair{q_crc, a_crc});
  }

 private:
  const database_summary& device_;
  mutable std::vector<std::pair<std::uint32_t, std::uint32_t>> texts_;
  mutable bool built_ = false;
};

// The versions an element of the device allows as its base. An element no
// version had is the device's own. A value no version held is a change the
// device made to a version's element when it keeps its question or its
// answer. One that keeps neither is another item under the same id (ids
// are creation seconds, so two machines adding at once collide): it suits
// a version without that id, or one whose item of that id the device holds
// under another (a device gives one of two items sharing an id the next
// free one).
version_mask bases_for_element(const element_print& mine, const history& held, version_mask all,
                               const device_texts& texts) {
  auto at =
      std::ranges::lower_bound(held, mine.id, {}, [](const held_value& v) { return v.print.id; });
  if (at == held.end() || at->print.id != mine.id) return all;
  const auto first = at;
  version_mask holding = 0;
  version_mask same_item = 0;
  for (; at != held.end() && at->print.id == mine.id; ++at) {
    if (at->print.same_content(mine)) return at->held_by;
    holding |= at->held_by;
    if (shares_a_text(at->print, mine)) same_item |= at->held_by;
  }
  if (same_item != 0) return same_item;
  version_mask moved = 0;
  for (auto value = first; value != at; ++value)
    if (texts.holds(value->print.q_crc, value->print.a_crc)) moved |= value->held_by;
  return (all & ~holding) | moved;
}

version_mask bases_for_queue(const database_summary& device,
                             std::span<const version_summary> versions, version_mask all) {
  std::vector<std::pair<queue_key, version_mask>> held_by;
  std::size_t total = 0;
  for (const version_summary& v : versions) total += v.summary.queue.size();
  held_by.reserve(total);
  for (std::size_t i = 0; i < versions.size(); ++i)
    for (const queue_key& key : versions[i].summary.queue) held_by.emplace_back(key, bit(i));
  std::ranges::sort(held_by);
  version_mask mask = all;
  for (const queue_key& key : device.queue) {
    auto at =
        std::ranges::lower_bound(held_by, key, {}, &std::pair<queue_key, version_mask>::first);
    if (at == held_by.end() || at->first != key) continue;
    version_mask versions_holding = 0;
    for (; at != held_by.end() && at->first == key; ++at) versions_holding |= at->second;
    mask &= versions_holding;
  }
  return mask;
}

version_mask bases_for_categories(const database_summary& device,
                                  std::span<const version_summary> versions, version_mask all) {
  version_mask same = 0;
  for (std::size_t i = 0; i < versions.size(); ++i)
    if (versions[i].summary.categories_crc == device.categories_crc) same |= bit(i);
  return same != 0 ? same : all;
}

// The queue's part of lacks_what_version_added: the keys (sorted) that
// `version` holds more often than `previous`.
bool lacks_queue_entry_added(const database_summary& device, const database_summary& version,
                             const database_summary& previous, const device_texts& texts) {
  auto before = previous.queue.begin();
  for (auto at = version.queue.begin(); at != version.queue.end(); ++at) {
    while (before != previous.queue.end() && *before < *at) ++before;
    if (before != previous.queue.end() && *before == *at) {
      ++before;
      continue;
    }
    if (!std::ranges::binary_search(device.queue, *at) &&
        !texts.holds(at->question_crc, at->answer_crc))
      return true;
  }
  return false;
}

// True when the device lacks an element or a queue entry that `version`
// added to `previous`: neither its id nor its texts (an element under
// another id, a queue entry learnt into an element). Such a device never
// held `version`, or removed what it brought; either way an upload over it
// could lose another machine's work.
bool lacks_what_version_added(const database_summary& device, const database_summary& version,
                              const database_summary& previous, const device_texts& texts) {
  // All three sorted by id: one pass.
  auto before = previous.elements.begin();
  auto mine = device.elements.begin();
  for (const element_print& p : version.elements) {
    while (before != previous.elements.end() && before->id < p.id) ++before;
    if (before != previous.elements.end() && before->id == p.id) continue;
    while (mine != device.elements.end() && mine->id < p.id) ++mine;
    if (mine != device.elements.end() && mine->id == p.id) continue;
    if (!texts.holds(p.q_crc, p.a_crc)) return true;
  }
  return lacks_queue_entry_added(device, version, previous, texts);
}

version_mask without_unheld_additions(version_mask mask, const database_summary& device,
                                      std::span<const version_summary> versions,
                                      const device_texts& texts) {
  for (std::size_t i = 1; i < versions.size(); ++i) {
    if (!(mask & bit(i)) || versions[i].time_of_start != versions[i - 1].time_of_start) continue;
    if (lacks_what_version_added(device, versions[i].summary, versions[i - 1].summary, texts))
      mask &= ~bit(i);
  }
  return mask;
}

version_mask possible_bases(const device_clock& clock, const database_summary& device,
                            std::span<const version_summary> versions) {
  const version_mask all = versions.size() == 64 ? ~version_mask{0} : bit(versions.size()) - 1;
  version_mask mask = 0;
  for (std::size_t i = 0; i < versions.size(); ++i)
    if (versions[i].time_of_start == clock.time_of_start) mask |= bit(i);
  const history held = collect_history(versions);
  const device_texts texts(device);
  for (const element_print& mine : device.elements) {
    mask &= bases_for_element(mine, held, all, texts);
    if (mask == 0) return 0;
  }
  mask &= bases_for_queue(device, versions, all);
  mask &= bases_for_categories(device, versions, all);
  return without_unheld_additions(mask, device, versions, texts);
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

std::optional<direction> choose_by_current(const device_clock& clock,
                                           const database_summary& device,
                                           const version_summary* current,
                                           std::int64_t server_now) {
  const std::int64_t offset = server_now - std::int64_t{clock.now};
  if (offset > clock_tolerance || offset < -clock_tolerance)
    return direction{decision_clock_wrong, direction_reason::clock_wrong};
  if (!current) return direction{decide_upload, direction_reason::no_server_database};
  if (clock.time_of_start == current->time_of_start && same_content(device, current->summary))
    return direction{decision_in_sync, direction_reason::in_sync};
  if (clock.last_modified == 0) return direction{decide_download, direction_reason::fresh_device};
  if (device.elements.empty() && device.queue.empty())
    return direction{decide_download, direction_reason::empty_device};
  if (clock.time_of_start != current->time_of_start)
    return direction{decide_download_if_same_database, direction_reason::other_database};
  return std::nullopt;
}

direction choose_direction(const device_clock& clock, const database_summary& device,
                           const std::vector<version_summary>& all_versions,
                           std::int64_t server_now) {
  const version_summary* current = all_versions.empty() ? nullptr : &all_versions.back();
  if (const auto by_current = choose_by_current(clock, device, current, server_now))
    return *by_current;
  std::span<const version_summary> versions(all_versions);
  if (versions.size() > versions_compared) versions = versions.last(versions_compared);
  if (holds_older_version(clock, device, versions.first(versions.size() - 1)))
    return {decide_download, direction_reason::unchanged_since_older};
  const std::int64_t offset = server_now - std::int64_t{clock.now};
  return choose_among_bases(clock, device, versions, offset);
}

std::size_t history_bytes(const std::vector<version_summary>& versions,
                          const database_summary& device) {
  std::size_t bytes = device.elements.size() * sizeof(std::pair<std::uint32_t, std::uint32_t>);
  for (const version_summary& v : versions)
    bytes += v.summary.elements.size() * sizeof(held_value) +
             v.summary.queue.size() * sizeof(std::pair<queue_key, version_mask>);
  return bytes;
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
