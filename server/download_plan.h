// What a download sends: only what differs between the device's summary and
// the server's database. Elements the device lacks or holds otherwise are
// sent with the texts whose fingerprints differ (an unsent text keeps the
// device's); elements the server lacks are deleted; queue entries are
// compared as a multiset of keys; the category table goes only when its
// fingerprint differs.
#pragma once

#include <cstdint>
#include <vector>

#include "server/database_summary.h"

namespace mnemara::server {

struct element_update {
  const stored_element* element = nullptr;
  bool with_q = false;
  bool with_a = false;
};

struct download_plan {
  std::vector<std::uint32_t> deletions;                    // command 3
  std::vector<queue_key> queue_removals;                   // command 4
  std::vector<element_update> elements;                    // command 1
  std::vector<const stored_queue_entry*> queue_additions;  // command 2
  bool categories = false;                                 // command 5, else 6
};

// device: sorted. The plan points into target.
download_plan plan_download(const database_summary& device, const learning_database& target);

// The most plan_download can build for these two, known before it runs.
std::size_t download_plan_bytes(const database_summary& device, const learning_database& target);

}  // namespace mnemara::server
