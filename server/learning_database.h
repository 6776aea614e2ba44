// One account's learning database as the server keeps it: the device's
// records with their texts as plain byte strings, the 640 weight bytes and
// the user cases. A category text that is empty counts as none, as on the
// wire.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sync/messages_weights.h"
#include "sync/messages_wire.h"

namespace mnemara::server {

// The schedule fields of an element, in wire order; exactly what fields_crc
// covers and what selector bit 0 of an upload request asks for.
struct element_fields {
  std::uint16_t tm_t_rpt = 0;
  std::uint16_t stm_t_rpt = 0;
  std::uint16_t ctgr = 0;
  std::uint16_t l_ivl = 0;
  std::uint16_t rl_l_ivl = 0;
  std::uint16_t ivl = 0;
  std::uint16_t rp = 0;
  std::uint16_t gr = 0;
  std::uint32_t sstick = 0;
  std::uint32_t hstick = 0;
  friend bool operator==(const element_fields&, const element_fields&) = default;
};

struct stored_element {
  std::uint32_t id = 0;
  std::string q;
  std::string a;
  element_fields fields;
  friend bool operator==(const stored_element&, const stored_element&) = default;
};

struct stored_queue_entry {
  std::uint16_t ctgr = 0;
  std::string q;
  std::string a;
  friend bool operator==(const stored_queue_entry&, const stored_queue_entry&) = default;
};

struct stored_category {
  std::string name;
  std::uint32_t qbgclr = 0;
  std::uint32_t abgclr = 0;
  std::uint32_t qfntclr = 0;
  std::uint32_t afntclr = 0;
  std::uint16_t parent = 0;
  std::string qimg;
  std::string aimg;
  std::string qfont;
  std::string afont;
  friend bool operator==(const stored_category&, const stored_category&) = default;
};

inline constexpr std::size_t weight_bytes = weights_wire_size;
inline constexpr std::size_t user_case_bytes = user_case_wire_size;

struct learning_database {
  std::uint32_t time_of_start = 0;
  // When the device last changed it, on the server's clock; never 0.
  std::uint32_t last_modified = 0;
  std::vector<stored_category> categories;  // by index
  std::vector<stored_element> elements;     // in the device's list order
  std::vector<stored_queue_entry> queue;    // in queue order
  std::array<unsigned char, weight_bytes> weights{};
  std::string user_cases;  // user_case_bytes per case
  friend bool operator==(const learning_database&, const learning_database&) = default;
};

}  // namespace mnemara::server
