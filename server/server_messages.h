// The messages the server sends: the server state (raw), the download
// commands and the upload requests (compressed streams), and the user cases
// that end a download (raw byte count, then one zlib stream). Layouts:
//   server state: time_of_start, last-modified (0: no database), clock
//     offset (4 each)
//   download: 1 element record (q and a with 2-byte lengths, id, fields),
//     2 queue entry (ctgr, q, a), 3 id, 4 queue key (ctgr, text_crc(q),
//     text_crc(a)), 5 category table (the last command), 6 end
//   upload: 1 id, selector; 2 queue key; 5 category table; 6 end
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "server/download_plan.h"
#include "server/upload_plan.h"
#include "server/wire_bytes.h"
#include "sync/messages_header.h"

namespace mnemara::server {

// last_modified 0: the account holds no database; clock_offset: server
// clock minus device clock.
using mnemara::server_state;
using mnemara::server_state_size;
std::array<unsigned char, server_state_size> encode_server_state(const server_state& state);

void put_category_table(std::string& out, const std::vector<stored_category>& categories);

// Calls sink with pieces of the encoded stream content, in order, so that a
// large download never sits whole in memory.
template <typename Sink>
void encode_download(const download_plan& plan, const std::vector<stored_category>& categories,
                     Sink&& sink);

std::string encode_upload_requests(const upload_plan& plan);
// Its length, known before it is built.
std::size_t upload_requests_size(const upload_plan& plan);

// The byte count and the zlib stream of the cases.
std::string encode_user_cases(std::string_view cases);

// One download command each; exposed for encode_download.
void put_element_record(std::string& out, const element_update& update);
void put_queue_entry(std::string& out, const stored_queue_entry& entry);
void put_queue_key(std::string& out, const queue_key& key);

inline constexpr std::size_t encode_piece_size = 16384;

template <typename Sink>
void encode_download(const download_plan& plan, const std::vector<stored_category>& categories,
                     Sink&& sink) {
  std::string out;
  const auto flush_if_full = [&] {
    if (out.size() < encode_piece_size) return;
    sink(std::string_view(out));
    out.clear();
  };
  for (std::uint32_t id : plan.deletions) {
    put_u8(out, 3);
    put_u32(out, id);
    flush_if_full();
  }
  for (const queue_key& key : plan.queue_removals) {
    put_u8(out, 4);
    put_queue_key(out, key);
    flush_if_full();
  }
  for (const element_update& update : plan.elements) {
    put_u8(out, 1);
    put_element_record(out, update);
    flush_if_full();
  }
  for (const stored_queue_entry* entry : plan.queue_additions) {
    put_u8(out, 2);
    put_queue_entry(out, *entry);
    flush_if_full();
  }
  if (plan.categories) {
    put_u8(out, 5);
    put_category_table(out, categories);
  } else {
    put_u8(out, 6);
  }
  sink(std::string_view(out));
}

}  // namespace mnemara::server
