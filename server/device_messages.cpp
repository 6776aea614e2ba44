/*
 * Parses the device's streamed messages into server types, rejecting counts over the server caps,
 * bad category names, parents outside the table and non-finite user cases.
 */
#include "server/device_messages.h"

#include <algorithm>

#include "server/limits.h"
#include "server/wire_bytes.h"

namespace mnemara::server {
namespace {

// The count is checked before any memory is spent on it, and the error names what was counted.
std::uint32_t capped_count(device_stream& in, std::uint32_t cap, const char* what) {
  const std::uint32_t count = in.u32();
  if (count > cap)
    throw protocol_error(std::string("too many ") + what + ": " + std::to_string(count));
  return count;
}

element_print read_element_print(device_stream& in, summary_kind kind) {
  element_print p;
  p.id = in.u32();
  if (kind == summary_kind::autosync) p.rp = in.u16();
  // The three CRCs are read as one 12-byte block: q, a, then fields.
  const unsigned char* crcs = in.take(12);
  p.q_crc = get_u32(crcs);
  p.a_crc = get_u32(crcs + 4);
  p.fields_crc = get_u32(crcs + 8);
  return p;
}

queue_key read_queue_print(device_stream& in) {
  // A 10-byte block: the q CRC, the a CRC, then ctgr.
  const unsigned char* bytes = in.take(10);
  return {get_u32(bytes), get_u32(bytes + 4), get_u16(bytes + 8)};
}

void check_category_name(const std::string& name) {
  if (name.size() > max_category_name) throw protocol_error("category name too long");
  // Double quotes and line feeds are refused in names, as the table rules require.
  if (name.find_first_of("\"\n") != std::string::npos)
    throw protocol_error("category name holds a double quote or line feed");
}

stored_category read_category(device_stream& in, std::uint16_t count) {
  stored_category c;
  c.name = in.short_text();
  check_category_name(c.name);
  const unsigned char* fixed = in.take(18);
  c.qbgclr = get_u32(fixed);
  c.abgclr = get_u32(fixed + 4);
  c.qfntclr = get_u32(fixed + 8);
  c.afntclr = get_u32(fixed + 12);
  c.parent = get_u16(fixed + 16);
  // The parent must be an index inside the table being read; the count is passed in for this
  // check.
  if (c.parent >= count) throw protocol_error("category parent outside the table");
  for (std::string* t : {&c.qimg, &c.aimg, &c.qfont, &c.afont}) *t = in.short_text();
  return c;
}

}  // namespace

database_summary read_summary(device_stream& in, summary_kind kind) {
  database_summary summary;
  // Grown only as far as the stream backs the count, each growth charged.
  const std::uint32_t elements = capped_count(in, max_elements, "elements");
  for (std::uint32_t i = 0; i < elements; ++i)
    charged_push_back(summary.elements, read_element_print(in, kind), in.budget());
  const std::uint32_t entries = capped_count(in, max_queue_entries, "queue entries");
  for (std::uint32_t i = 0; i < entries; ++i)
    charged_push_back(summary.queue, read_queue_print(in), in.budget());
  summary.categories_crc = in.u32();
  return summary;
}

void read_element_answer(device_stream& in, std::uint8_t selector, stored_element& into) {
  // Each selector bit reads one part, in order: fields, q, a. Parts with a clear bit stay as they
  // were in `into`.
  if (selector & 1) into.fields = get_fields(in.take(element_fields_wire_size));
  if (selector & 2) into.q = in.long_text();
  if (selector & 4) into.a = in.long_text();
}

stored_queue_entry read_queue_answer(device_stream& in) {
  stored_queue_entry entry;
  entry.q = in.long_text();
  entry.a = in.long_text();
  entry.ctgr = in.u16();
  return entry;
}

std::vector<stored_category> read_category_table(device_stream& in) {
  const std::uint16_t count = in.u16();
  // An empty table is refused before any category is read.
  if (count == 0) throw protocol_error("empty category table");
  std::vector<stored_category> table;
  for (std::uint16_t i = 0; i < count; ++i)
    charged_push_back(table, read_category(in, count), in.budget());
  return table;
}

namespace {

// Little-endian floats, judged on their bits as the weights are: a case
// that is not a number would poison the device's training.
bool finite_floats(const unsigned char* bytes, std::size_t size) {
  // Reads each 4-byte value little-endian. The exponent bits all set, which IEEE 754 uses for
  // infinity and NaN, rejects the value; trailing bytes short of 4 are not checked.
  for (std::size_t at = 0; at + 4 <= size; at += 4)
    if ((bytes[at + 3] & 0x7f) == 0x7f && (bytes[at + 2] & 0x80)) return false;
  return true;
}

}  // namespace

upload_tail read_upload_tail(device_stream& in) {
  const std::uint32_t cases = capped_count(in, max_user_cases, "user cases");
  upload_tail tail;
  // The size is computed in size_t so the multiplication cannot overflow 32 bits, and the budget
  // is charged before anything is reserved.
  const std::size_t size = std::size_t{cases} * user_case_bytes;
  in.budget().charge(text_cost(size));
  tail.user_cases.reserve(size);
  // In pieces: the stream hands out at most a bounded request at a time.
  constexpr std::uint32_t cases_per_piece = 4096;
  for (std::uint32_t done = 0; done < cases;) {
    const std::uint32_t piece = std::min(cases - done, cases_per_piece);
    const std::size_t piece_size = std::size_t{piece} * user_case_bytes;
    const auto* bytes = in.take(piece_size);
    // Each piece is checked before it is appended, so a rejected upload stops at the first bad
    // piece.
    if (!finite_floats(bytes, piece_size))
      throw protocol_error("the uploaded user cases hold a value that is not finite");
    tail.user_cases.append(reinterpret_cast<const char*>(bytes), piece_size);
    done += piece;
  }
  // The tag byte follows the last case.
  tail.tag = in.u8();
  return tail;
}

}  // namespace mnemara::server
