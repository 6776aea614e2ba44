// The category table as it travels in download command 5 and in the answer
// to upload request 5 (inside a chunk stream):
//   N (2), then N records in index order:
//     name length (1), name
//     qbgclr, abgclr, qfntclr, afntclr (4 each)
//     parent index (2)
//     qimg, aimg, qfont, afont: length (1), bytes (length 0: none)
// cat_id does not travel: a received table gets cat_id 1..N in order.
#pragma once

#include <memory>
#include <vector>

#include "core/records.h"
#include "sync/chunk_reader.h"
#include "sync/chunk_writer.h"

namespace mnemara {

using category_array = std::vector<std::unique_ptr<category>>;

// Reads a whole table. Raises sync_error for a name longer than
// max_category_name or holding a double quote or line feed, and for a parent
// index outside the table. Records are allocated only as their bytes arrive,
// so a count the stream cannot back costs nothing.
category_array read_category_table(ccr& r);

// Writes db's table. Texts longer than a 1-byte length are cut to 255 bytes.
void write_category_table(ccw& w);

}  // namespace mnemara
