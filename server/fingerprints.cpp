/*
 * Computes zlib crc32 fingerprints of a text, of an element's serialized schedule fields and of a
 * whole category table, each chained from a start value of 0.
 */
#include "server/fingerprints.h"

#include <zlib.h>

#include <string>

#include "server/wire_bytes.h"

namespace mnemara::server {
namespace {

std::uint32_t crc_of(std::uint32_t crc, std::string_view bytes) {
  // Continues from the given crc, so calls can be chained over several pieces to give one CRC.
  return static_cast<std::uint32_t>(
      crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

}  // namespace

std::uint32_t text_crc(std::string_view bytes) { return crc_of(0, bytes); }

std::uint32_t fields_crc(const element_fields& fields) {
  std::string bytes;
  put_fields(bytes, fields);
  return crc_of(0, bytes);
}

std::uint32_t categories_crc(const std::vector<stored_category>& categories) {
  std::uint32_t crc = 0;
  std::string fixed;
  // Counts down from the last index to 0, so with two categories all of index 1 is hashed before
  // index 0.
  for (auto i = categories.size(); i-- > 0;) {
    const stored_category& c = categories[i];
    crc = crc_of(crc, c.name);
    fixed.clear();
    // The four colours as u32 then the parent as u16 form one block, cleared and rebuilt for each
    // category.
    for (std::uint32_t colour : {c.qbgclr, c.abgclr, c.qfntclr, c.afntclr}) put_u32(fixed, colour);
    put_u16(fixed, c.parent);
    crc = crc_of(crc, fixed);
    // An empty text is none and adds nothing either way.
    for (const std::string* t : {&c.qimg, &c.aimg, &c.qfont, &c.afont}) crc = crc_of(crc, *t);
  }
  return crc;
}

}  // namespace mnemara::server
