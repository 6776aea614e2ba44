#include "server/download_plan.h"

#include <map>

#include "server/fingerprints.h"

namespace mnemara::server {
namespace {

void plan_elements(const database_summary& device, const learning_database& target,
                   download_plan& plan) {
  database_summary kept;
  kept.elements.reserve(target.elements.size());
  for (const stored_element& e : target.elements) {
    const element_print mine = print_of(e);
    kept.elements.push_back(mine);
    const element_print* theirs = find_print(device, e.id);
    if (theirs && theirs->same_content(mine)) continue;
    plan.elements.push_back(
        {&e, !theirs || theirs->q_crc != mine.q_crc, !theirs || theirs->a_crc != mine.a_crc});
  }
  sort_summary(kept);
  for (const element_print& p : device.elements)
    if (!find_print(kept, p.id)) plan.deletions.push_back(p.id);
}

// Removals go first: the device refuses an entry whose texts it already
// queues, so an entry that only changed category must leave before it returns.
void plan_queue(const database_summary& device, const learning_database& target,
                download_plan& plan) {
  std::map<queue_key, std::uint32_t> on_device;
  for (const queue_key& key : device.queue) ++on_device[key];
  for (const stored_queue_entry& entry : target.queue) {
    auto found = on_device.find(key_of(entry));
    if (found != on_device.end() && found->second > 0) {
      --found->second;
      continue;
    }
    plan.queue_additions.push_back(&entry);
  }
  for (const auto& [key, surplus] : on_device)
    plan.queue_removals.insert(plan.queue_removals.end(), surplus, key);
}

}  // namespace

std::size_t download_plan_bytes(const database_summary& device, const learning_database& target) {
  // Lists grown one by one may hold twice their length.
  constexpr std::size_t growth = 2;
  // A tree node: the key and count, three links, colour, allocator header.
  constexpr std::size_t queue_count_node = sizeof(queue_key) + sizeof(std::uint32_t) + 48;
  const std::size_t elements = target.elements.size();
  const std::size_t queue = target.queue.size();
  return elements * sizeof(element_print) +
         growth *
             (elements * sizeof(element_update) + device.elements.size() * sizeof(std::uint32_t) +
              queue * sizeof(const stored_queue_entry*) + device.queue.size() * sizeof(queue_key)) +
         device.queue.size() * queue_count_node;
}

download_plan plan_download(const database_summary& device, const learning_database& target) {
  download_plan plan;
  plan_elements(device, target, plan);
  plan_queue(device, target, plan);
  plan.categories = device.categories_crc != categories_crc(target.categories);
  return plan;
}

}  // namespace mnemara::server
