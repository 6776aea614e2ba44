// The requests of an upload (server's chunk stream) and the device's answers
// (its own chunk stream, Z_DEFAULT_STRATEGY), in request order, no echo:
//   request 1: id (4), selector (1)
//     answer: bit 0: tm_t_rpt, stm_t_rpt, ctgr, l_ivl, rl_l_ivl, ivl, rp,
//             gr (2 each), sstick, hstick (4 each); then bit 1: question
//             length (2), q; then bit 2: answer length (2), a
//   request 2: queue key (as download command 4)
//     answer: question length (2), q, answer length (2), a, ctgr (2)
//   request 5: none; answer: the category table
//   request 6: none; ends the requests. After it the answer stream carries
//     the user-case count (4), the cases (20 each) and the tag byte (1).
// Any other request byte is logged and raises sync_error.
#pragma once

#include <cstdint>

#include "core/records.h"
#include "sync/chunk_reader.h"
#include "sync/chunk_writer.h"
#include "sync/messages_download.h"

namespace mnemara {

struct upload_request {
  std::uint8_t request = 0;
  std::uint32_t id = 0;       // 1
  std::uint8_t selector = 0;  // 1
  queue_key key;              // 2
};

upload_request read_upload_request(ccr& r);

// Texts longer than a 2-byte length are cut to 65535 bytes. For an id or key
// the device does not hold, pass none: the answer then has the requested
// parts of an empty element (zero fields, empty texts) or an empty entry in
// category 0, so the stream stays in step with the server.
void write_element_answer(ccw& w, const element* e, std::uint8_t selector);
void write_queue_answer(ccw& w, const queue_entry* entry);

// The user's own cases (those after the built-in ones) in store order, then
// the tag byte.
void write_user_cases_and_tag(ccw& w, std::uint8_t tag);

}  // namespace mnemara
