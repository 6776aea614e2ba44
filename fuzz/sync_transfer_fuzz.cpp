// Any bytes as what the server sends once the direction of a sync is known:
// a download must apply everything or nothing, an upload must answer or
// raise sync_error; never a crash, an overrun or a hang, and the database
// keeps its invariants either way.
//
// Input: byte 0 bit 0 = 0 download, 1 upload; the rest is the server's bytes
// (download: commands, weights, user cases; upload: requests).
#include <cstdint>
#include <string>

#include "core/category_tree.h"
#include "core/database.h"
#include "core/element_list.h"
#include "core/fatal.h"
#include "core/queue.h"
#include "fuzz/database_invariants.h"
#include "fuzz/played_wire.h"
#include "sync/id_lookup.h"
#include "sync/messages_summary.h"
#include "sync/queue_index.h"
#include "sync/staging.h"
#include "sync/sync_error.h"
#include "sync/sync_transfer.h"
#include "sync/transport.h"

namespace {

using namespace mnemara;

struct fatal_path {};

// Ids 1-3 in two categories and two queue entries: what the seed corpus
// refers to.
void seed_database() {
  create_root_category();
  add_category("child", 0);
  for (std::uint32_t id = 1; id <= 3; ++id) {
    auto* e = new element{};
    e->id = id;
    e->tm_t_rpt = static_cast<std::uint16_t>(id);
    e->ctgr = static_cast<std::uint16_t>(id % 2);
    e->q = "q" + std::to_string(id);
    e->a = "a" + std::to_string(id);
    insert_element(e);
    ++db.element_count;
  }
  for (int k = 0; k < 2; ++k) {
    auto* entry = new queue_entry{};
    entry->q = "new" + std::to_string(k);
    entry->a = "entry" + std::to_string(k);
    queue_append(entry);
  }
}

// What the summary would have indexed.
void index_run() {
  build_id_tree();
  queue_index_begin(queue_count());
  for (queue_entry* entry = db.queue_list; entry; entry = entry->next)
    queue_index_add({text_crc(entry->q), text_crc(entry->a), entry->ctgr}, entry);
}

void transfer(bool upload, int socket) {
  try {
    if (upload)
      upload_database(socket, 2);
    else
      download_database(socket, {1, 2, 0});
  } catch (const sync_error&) {
    discard_staged_changes();
  } catch (const fatal_path&) {
    discard_staged_changes();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  transport_timing quick;
  quick.idle_limit_ms = 100;
  quick.wait_limit_ms = 100;
  set_transport_timing(quick);
  set_fatal_handler([] { throw fatal_path{}; });

  seed_database();
  index_run();
  {
    fuzzing::played_wire wire(data + 1, size - 1);
    transfer(data[0] & 1, wire.socket());
  }
  free_id_tree();
  free_queue_index();
  fuzzing::check_database_invariants("sync_transfer_fuzz");

  set_fatal_handler({});
  erase_memory_after_ll();
  free_queue();
  free_categories();
  return 0;
}
