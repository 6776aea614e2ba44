// The fingerprints the device sends in its summaries, computed over the
// server's records: zlib's crc32 from 0, so the CRC of nothing is 0.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "server/learning_database.h"

namespace mnemara::server {

std::uint32_t text_crc(std::string_view bytes);
// The 24 bytes of the fields, little-endian, in wire order.
std::uint32_t fields_crc(const element_fields& fields);
// One CRC from the last category down to index 0: name, the four colours,
// parent, then the four texts that are present.
std::uint32_t categories_crc(const std::vector<stored_category>& categories);

}  // namespace mnemara::server
