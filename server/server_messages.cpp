/*
 * Encodes what the server sends to a device, using the wire_bytes put_ helpers: the fixed-size
 * server state, category tables, element and queue records, the stream of upload requests, and the
 * user cases. In each function the order of the put_ calls is the order of the fields on the wire.
 */
#include "server/server_messages.h"

#include <zlib.h>

#include <stdexcept>

#include "server/wire_bytes.h"

namespace mnemara::server {

std::array<unsigned char, server_state_size> encode_server_state(const server_state& state) {
  std::string bytes;
  put_u32(bytes, state.time_of_start);
  put_u32(bytes, state.last_modified);
  put_u32(bytes, state.clock_offset);
  std::array<unsigned char, server_state_size> out{};
  // out starts zeroed and copy() takes at most out.size() bytes, so bytes past those the three
  // fields wrote stay zero.
  bytes.copy(reinterpret_cast<char*>(out.data()), out.size());
  return out;
}

void put_category_table(std::string& out, const std::vector<stored_category>& categories) {
  put_u16(out, static_cast<std::uint16_t>(categories.size()));
  for (const stored_category& c : categories) {
    put_short_text(out, c.name);
    // Per category: the name, then four colours, then the parent, then four texts, each group in
    // the order listed.
    for (std::uint32_t colour : {c.qbgclr, c.abgclr, c.qfntclr, c.afntclr}) put_u32(out, colour);
    put_u16(out, c.parent);
    for (const std::string* t : {&c.qimg, &c.aimg, &c.qfont, &c.afont}) put_short_text(out, *t);
  }
}

void put_element_record(std::string& out, const element_update& update) {
  const stored_element& e = *update.element;
  // Length 0 leaves the device's own text as it is.
  put_long_text(out, update.with_q ? std::string_view(e.q) : std::string_view());
  put_long_text(out, update.with_a ? std::string_view(e.a) : std::string_view());
  put_u32(out, e.id);
  put_fields(out, e.fields);
}

void put_queue_entry(std::string& out, const stored_queue_entry& entry) {
  put_u16(out, entry.ctgr);
  put_long_text(out, entry.q);
  put_long_text(out, entry.a);
}

void put_queue_key(std::string& out, const queue_key& key) {
  put_u16(out, key.ctgr);
  put_u32(out, key.question_crc);
  put_u32(out, key.answer_crc);
}

// 6 bytes per element request (1 + 4 + 1), 11 per queue request (1 + 2 + 4 + 4), and 2 for the
// closing bytes. Three elements and one queue entry give 31. The 2 also counts the categories byte
// when it is not sent.
std::size_t upload_requests_size(const upload_plan& plan) {
  constexpr std::size_t element_request_size = 6;  // command, id, selector
  constexpr std::size_t queue_request_size = 11;   // command, key
  return plan.elements.size() * element_request_size + plan.queue.size() * queue_request_size + 2;
}

std::string encode_upload_requests(const upload_plan& plan) {
  std::string out;
  out.reserve(upload_requests_size(plan));
  for (const element_request& request : plan.elements) {
    // Each request starts with its command byte: 1 for an element and 2 for a queue entry. 5 asks
    // for the categories only when the plan wants them, and 6 always ends the stream.
    put_u8(out, 1);
    put_u32(out, request.id);
    put_u8(out, request.selector);
  }
  for (const queue_key& key : plan.queue) {
    put_u8(out, 2);
    put_queue_key(out, key);
  }
  if (plan.categories) put_u8(out, 5);
  put_u8(out, 6);
  return out;
}

std::string encode_user_cases(std::string_view cases) {
  std::string out;
  // Empty cases are a zero length with no stream. Otherwise the compressed size goes out as a u32,
  // followed by the zlib stream.
  if (cases.empty()) {
    put_u32(out, 0);
    return out;
  }
  // compressBound leaves room for the worst case. compress2 sets size to the bytes it wrote, and
  // resize trims to that.
  uLongf size = compressBound(static_cast<uLong>(cases.size()));
  std::string stream(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(stream.data()), &size,
                reinterpret_cast<const Bytef*>(cases.data()), static_cast<uLong>(cases.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK)
    throw std::runtime_error("cannot compress the user cases");
  stream.resize(size);
  put_u32(out, static_cast<std::uint32_t>(stream.size()));
  return out + stream;
}

}  // namespace mnemara::server
