// Little-endian fields of the sync messages, and the failure sites of the
// message layer (100-149; staging uses 200 on).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "sync/sync_error.h"

namespace mnemara {

namespace message_site {
inline constexpr failure_site header_send{100};
inline constexpr failure_site decision_read{101};
inline constexpr failure_site server_state_read{102};
inline constexpr failure_site unknown_download_command{103};
inline constexpr failure_site category_name_too_long{104};
inline constexpr failure_site category_name_invalid{105};
inline constexpr failure_site category_parent_out_of_range{106};
inline constexpr failure_site unknown_upload_request{107};
inline constexpr failure_site weights_read{108};
inline constexpr failure_site weights_unusable{109};
inline constexpr failure_site weights_send{110};
}  // namespace message_site

// An element's schedule fields on the wire and in fields_crc: eight 2-byte
// fields and sstick, hstick (4 each).
inline constexpr std::size_t element_fields_wire_size = 8 * 2 + 2 * 4;
// A user case: five little-endian floats.
inline constexpr std::size_t user_case_wire_size = 20;

inline void put_u8(std::string& out, std::uint8_t v) { out.push_back(static_cast<char>(v)); }
inline void put_u16(std::string& out, std::uint16_t v) {
  const char bytes[2] = {static_cast<char>(v), static_cast<char>(v >> 8)};
  out.append(bytes, 2);
}
inline void put_u32(std::string& out, std::uint32_t v) {
  const char bytes[4] = {static_cast<char>(v), static_cast<char>(v >> 8),
                         static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
  out.append(bytes, 4);
}

inline std::uint16_t get_u16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t get_u32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace mnemara
