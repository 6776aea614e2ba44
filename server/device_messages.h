// The messages the device sends inside its compressed streams, as the server
// reads them: the summaries, the answers to upload requests, the category
// table and the user cases that end an upload. Layouts:
//   summary: element count (4), per element id (4), rp (2, autosync only),
//            text_crc(q), text_crc(a), fields_crc (4 each); queue count (4),
//            per entry text_crc(q), text_crc(a) (4 each), ctgr (2);
//            categories_crc (4)
//   element answer: selector bit 0 the fields (24), bit 1 q, bit 2 a (2-byte
//            length and bytes)
//   queue answer: q, a (2-byte length and bytes), ctgr (2)
//   category table: N (2), per category name (1-byte length), the four
//            colours (4 each), parent (2), qimg, aimg, qfont, afont (1-byte
//            length each; 0 = none)
//   after request 6: user-case count (4), the cases (20 each), tag (1)
// Malformed or over-cap input raises protocol_error (or sync_error from the
// stream itself).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "server/database_summary.h"
#include "server/device_stream.h"

namespace mnemara::server {

enum class summary_kind { autosync, plain };

// In the device's order; every id must be unique.
database_summary read_summary(device_stream& in, summary_kind kind);

// Fills the parts the selector names into `into`.
void read_element_answer(device_stream& in, std::uint8_t selector, stored_element& into);
stored_queue_entry read_queue_answer(device_stream& in);
// A table a device could hold: names of at most 127 bytes without a double
// quote or line feed, every parent inside the table, at least one category.
std::vector<stored_category> read_category_table(device_stream& in);

struct upload_tail {
  std::string user_cases;
  std::uint8_t tag = 0;
};
upload_tail read_upload_tail(device_stream& in);

}  // namespace mnemara::server
