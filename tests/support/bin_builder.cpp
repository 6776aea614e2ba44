/*
 * Builds elements.bin images one little-endian field at a time. Header, category and element
 * records are composed from u16, u32 and length-prefixed text, appended in file order, and every
 * method returns the builder so calls chain. cut trims the tail to make truncated files.
 */
#include "tests/support/bin_builder.h"

namespace mnemara::testing {

bin_builder& bin_builder::u16(std::uint16_t value) {
  // Low byte first: 0x1234 appends 0x34, then 0x12.
  bytes_ += static_cast<char>(value & 0xFF);
  bytes_ += static_cast<char>(value >> 8);
  return *this;
}

bin_builder& bin_builder::u32(std::uint32_t value) {
  // Low half first, so the whole 32-bit value is little-endian.
  u16(static_cast<std::uint16_t>(value & 0xFFFF));
  return u16(static_cast<std::uint16_t>(value >> 16));
}

bin_builder& bin_builder::text(const std::string& bytes) {
  // The length prefix is cut to 16 bits, while all of the string's bytes are still appended.
  u16(static_cast<std::uint16_t>(bytes.size()));
  bytes_ += bytes;
  return *this;
}

bin_builder& bin_builder::header(std::uint32_t time_of_start, std::uint16_t categories,
                                 std::uint16_t version) {
  // Order on disk: version, start time, then category count.
  return u16(version).u32(time_of_start).u16(categories);
}

bin_builder& bin_builder::category(std::uint16_t parent, const std::string& name,
                                   std::array<std::uint32_t, 4> colours,
                                   std::array<std::string, 4> texts) {
  u16(parent).text(name);
  for (std::uint32_t colour : colours) u32(colour);
  for (const std::string& t : texts) text(t);
  return *this;
}

bin_builder& bin_builder::element(const bin_element& e) {
  // Field order matters: a reader takes the fields back in exactly this sequence.
  u16(e.tm_t_rpt).u16(e.stm_t_rpt).u16(e.ctgr).u32(e.id).text(e.q).text(e.a);
  u16(e.l_ivl).u16(e.rl_l_ivl).u16(e.ivl).u16(e.rp).u16(e.gr);
  return u32(e.sstick).u32(e.hstick);
}

bin_builder& bin_builder::cut(std::size_t n) {
  // Cutting more bytes than the buffer holds leaves it empty instead of wrapping the size.
  bytes_.resize(bytes_.size() > n ? bytes_.size() - n : 0);
  return *this;
}

}  // namespace mnemara::testing
