// A queue entry's fingerprint in the sync summaries: question CRC, answer
// CRC and ctgr. Device and server both order and compare entries by it.
#pragma once

#include <compare>
#include <cstdint>

namespace mnemara {

struct queue_key {
  std::uint32_t question_crc = 0;
  std::uint32_t answer_crc = 0;
  std::uint16_t ctgr = 0;
  friend auto operator<=>(const queue_key&, const queue_key&) = default;
};

}  // namespace mnemara
