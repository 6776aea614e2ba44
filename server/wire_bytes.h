// Building blocks of the server's messages: little-endian numbers (shared
// with the device's codecs), texts with their length in front, and the
// element fields in wire order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "server/learning_database.h"
#include "sync/messages_wire.h"

namespace mnemara::server {

using mnemara::get_u16;
using mnemara::get_u32;
using mnemara::put_u16;
using mnemara::put_u32;
using mnemara::put_u8;

// Element and queue texts carry a 2-byte length, category texts a 1-byte one.
inline constexpr std::size_t max_long_text = 0xFFFF;
inline constexpr std::size_t max_short_text = 0xFF;

inline void put_long_text(std::string& out, std::string_view bytes) {
  bytes = bytes.substr(0, std::min(bytes.size(), max_long_text));
  put_u16(out, static_cast<std::uint16_t>(bytes.size()));
  out.append(bytes);
}

inline void put_short_text(std::string& out, std::string_view bytes) {
  bytes = bytes.substr(0, std::min(bytes.size(), max_short_text));
  put_u8(out, static_cast<std::uint8_t>(bytes.size()));
  out.append(bytes);
}

inline void put_fields(std::string& out, const element_fields& f) {
  for (std::uint16_t v : {f.tm_t_rpt, f.stm_t_rpt, f.ctgr, f.l_ivl, f.rl_l_ivl, f.ivl, f.rp, f.gr})
    put_u16(out, v);
  put_u32(out, f.sstick);
  put_u32(out, f.hstick);
}

inline element_fields get_fields(const unsigned char* p) {
  element_fields f;
  std::uint16_t* const targets[] = {&f.tm_t_rpt, &f.stm_t_rpt, &f.ctgr, &f.l_ivl,
                                    &f.rl_l_ivl, &f.ivl,       &f.rp,   &f.gr};
  for (int i = 0; i < 8; ++i) *targets[i] = get_u16(p + 2 * i);
  f.sstick = get_u32(p + 16);
  f.hstick = get_u32(p + 20);
  return f;
}

}  // namespace mnemara::server
