// Little-endian fields and length-prefixed texts as the sync messages carry
// them, for building what a server sends and decoding what the device sent.
#pragma once

#include <cstdint>
#include <string>

namespace mnemara::testing {

inline std::string le16(std::uint16_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8)};
}
inline std::string le32(std::uint32_t v) {
  return le16(static_cast<std::uint16_t>(v)) + le16(static_cast<std::uint16_t>(v >> 16));
}
inline std::string long_text(const std::string& s) {
  return le16(static_cast<std::uint16_t>(s.size())) + s;
}
inline std::string short_text(const std::string& s) {
  return std::string(1, static_cast<char>(s.size())) + s;
}

// A category record: name, four colours, parent, no images or fonts unless
// qimg is given.
inline std::string category_record(const std::string& name, std::uint16_t parent,
                                   const std::string& qimg = "") {
  return short_text(name) + le32(0x10) + le32(0x20) + le32(0x30) + le32(0x40) + le16(parent) +
         short_text(qimg) + short_text("") + short_text("") + short_text("");
}

inline std::uint32_t read_le32(const std::string& bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

}  // namespace mnemara::testing
