/*
 * Reads the server's upload requests and writes the device's answers into the chunk stream.
 * read_upload_request parses a request byte and its payload, and the write functions serialise an
 * element, a queue entry or the user cases. Texts carry a 2-byte length and are cut to 65535
 * bytes. A missing element or entry is answered with default or zero fields, so the answer keeps
 * the shape the request asked for.
 */
#include "sync/messages_upload.h"

#include <algorithm>
#include <bit>
#include <string>

#include "core/error_log.h"
#include "predict/case_store.h"
#include "sync/messages_wire.h"

namespace mnemara {
namespace {

constexpr std::size_t max_wire_text = 0xFFFF;

void put_long_text(std::string& out, std::string_view bytes) {
  // A 70000-byte text is sent with length 65535 and its first 65535 bytes.
  bytes = bytes.substr(0, std::min(bytes.size(), max_wire_text));
  put_u16(out, static_cast<std::uint16_t>(bytes.size()));
  out.append(bytes);
}

void put_fields(std::string& out, const element& e) {
  for (std::uint16_t v : {e.tm_t_rpt, e.stm_t_rpt, e.ctgr, e.l_ivl, e.rl_l_ivl, e.ivl, e.rp, e.gr})
    put_u16(out, v);
  put_u32(out, e.sstick);
  put_u32(out, e.hstick);
}

}  // namespace

upload_request read_upload_request(ccr& r) {
  upload_request q;
  q.request = *ccr_get(r, 1);
  switch (q.request) {
    case 1: {
      // Request 1: an element id (4), then a selector byte that picks the parts of the answer.
      const unsigned char* bytes = ccr_get(r, 5);
      q.id = get_u32(bytes);
      q.selector = bytes[4];
      break;
    }
    case 2:
      q.key = read_queue_key(r);
      break;
    case 5:
    // Requests 5 and 6 carry no payload.
    case 6:
      break;
    default:
      error_log("default case in %s, command=%d\n", "unknown-function", q.request);
      raise_sync_error(message_site::unknown_upload_request);
  }
  return q;
}

void write_element_answer(ccw& w, const element* e, std::uint8_t selector) {
  // A missing element is answered from a default-constructed one, so the requested parts still
  // appear.
  static const element empty{};
  const element& source = e != nullptr ? *e : empty;
  std::string out;
  // Selector bits pick the parts, always in the order fields, q, a: selector 5 sends the 24 field
  // bytes and then the answer text; selector 0 sends nothing.
  if (selector & 1) put_fields(out, source);
  if (selector & 2) put_long_text(out, source.q.view());
  if (selector & 4) put_long_text(out, source.a.view());
  if (!out.empty()) ccw_put(w, out.data(), out.size());
}

void write_queue_answer(ccw& w, const queue_entry* entry) {
  std::string out;
  put_long_text(out, entry != nullptr ? entry->q.view() : std::string_view{});
  put_long_text(out, entry != nullptr ? entry->a.view() : std::string_view{});
  // A missing entry is answered with two zero-length texts and ctgr 0.
  put_u16(out, entry != nullptr ? entry->ctgr : 0);
  ccw_put(w, out.data(), out.size());
}

void write_user_cases_and_tag(ccw& w, std::uint8_t tag) {
  const std::uint32_t first = builtin_count();
  // Only cases after the built-in ones are sent; count is 0 when there are no more than the
  // built-ins, which keeps the subtraction from wrapping.
  const std::uint32_t count = case_count() > first ? case_count() - first : 0;
  std::string out;
  // The reservation is capped at 4096 cases, so a large count does not reserve a large block up
  // front.
  out.reserve(4 + 20 * std::min<std::size_t>(count, 4096) + 1);
  put_u32(out, count);
  for (std::uint32_t i = first; i < first + count; ++i) {
    // Each float is sent as its bit pattern through put_u32, so its value arrives exactly.
    for (float v : case_at(i)) put_u32(out, std::bit_cast<std::uint32_t>(v));
    // Flushing at 64 KiB keeps the buffer bounded however many cases there are.
    if (out.size() >= 65536) {
      ccw_put(w, out.data(), out.size());
      out.clear();
    }
  }
  // The tag follows the last case in the same stream.
  put_u8(out, tag);
  ccw_put(w, out.data(), out.size());
}

}  // namespace mnemara
