// The commands of a download, read from the server's chunk stream. Each is
// a command byte and its payload:
//   1  element record: question length (2), q, answer length (2), a, id (4),
//      tm_t_rpt, stm_t_rpt, ctgr, l_ivl, rl_l_ivl, ivl, rp, gr (2 each),
//      sstick, hstick (4 each)
//   2  queue entry: ctgr (2), question length (2), q, answer length (2), a
//   3  element id (4)
//   4  queue key: ctgr (2), text_crc(q) (4), text_crc(a) (4)
//   5  category table (see messages_categories.h); the last command
//   6  none; the last command
// Any other byte is logged and raises sync_error.
#pragma once

#include <cstdint>
#include <memory>

#include "core/records.h"
#include "sync/chunk_reader.h"
#include "sync/messages_categories.h"
#include "sync/queue_index.h"

namespace mnemara {

struct download_command {
  std::uint8_t command = 0;
  // 1: a text received with length 0 is absent (an existing element keeps
  // its own). Not linked anywhere.
  std::unique_ptr<element> record;
  std::unique_ptr<queue_entry> entry;  // 2: length 0 is an empty text
  std::uint32_t id = 0;                // 3
  queue_key key;                       // 4
  category_array categories;           // 5
};

// Commands 5 and 6 end the sequence.
inline bool ends_download(std::uint8_t command) { return command == 5 || command == 6; }

download_command read_download_command(ccr& r);

// Shared with the upload requests, which carry the same key.
queue_key read_queue_key(ccr& r);

}  // namespace mnemara
