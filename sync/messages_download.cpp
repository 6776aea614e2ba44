/*
 * Decodes download commands from the server's chunk stream. read_download_command reads the
 * command byte and sends it to the payload reader for that command, filling only the matching
 * member of download_command. Element records are built unlinked and owned by the returned
 * command. The queue key reader is shared with the upload requests.
 */
#include "sync/messages_download.h"

#include "core/error_log.h"
#include "sync/messages_wire.h"

namespace mnemara {
namespace {

// Kept out of line: once inlined, GCC pairs this new with element's
// destroying delete and wrongly reports a mismatch.
[[gnu::noinline]] element* allocate_record() { return new element{}; }

// A 2-byte length and its bytes; absent for length 0 unless keep_empty.
text read_long_text(ccr& r, bool keep_empty) {
  const std::size_t n = get_u16(ccr_get(r, 2));
  text t;
  // keep_empty separates an empty text from an absent one: queue entries keep empty texts, while
  // element records leave them absent.
  if (n == 0) {
    if (keep_empty) t = std::string_view{};
    return t;
  }
  ccr_read(r, t.overwrite(n), n);
  return t;
}

std::unique_ptr<element> read_element_record(ccr& r) {
  std::unique_ptr<element> e(allocate_record());
  e->q = read_long_text(r, false);
  e->a = read_long_text(r, false);
  // 28 bytes follow the texts: id (4), eight 2-byte fields at offsets 4 to 19, sstick at 20 and
  // hstick at 24.
  const unsigned char* fields = ccr_get(r, 28);
  e->id = get_u32(fields);
  std::uint16_t* const targets[] = {&e->tm_t_rpt, &e->stm_t_rpt, &e->ctgr, &e->l_ivl,
                                    &e->rl_l_ivl, &e->ivl,       &e->rp,   &e->gr};
  // targets follows the wire order, so field i sits at offset 4 + 2i; gr, at i = 7, is at 18.
  for (int i = 0; i < 8; ++i) *targets[i] = get_u16(fields + 4 + 2 * i);
  e->sstick = get_u32(fields + 20);
  e->hstick = get_u32(fields + 24);
  return e;
}

std::unique_ptr<queue_entry> read_queue_entry(ccr& r) {
  auto entry = std::make_unique<queue_entry>();
  // Here ctgr comes before the texts, unlike the element record, where the texts come first.
  entry->ctgr = get_u16(ccr_get(r, 2));
  entry->q = read_long_text(r, true);
  entry->a = read_long_text(r, true);
  return entry;
}

}  // namespace

queue_key read_queue_key(ccr& r) {
  // 10 bytes: ctgr (2), question CRC (4), answer CRC (4).
  const unsigned char* bytes = ccr_get(r, 10);
  queue_key key;
  key.ctgr = get_u16(bytes);
  key.question_crc = get_u32(bytes + 2);
  key.answer_crc = get_u32(bytes + 6);
  return key;
}

download_command read_download_command(ccr& r) {
  download_command c;
  c.command = *ccr_get(r, 1);
  switch (c.command) {
    case 1:
      c.record = read_element_record(r);
      break;
    case 2:
      c.entry = read_queue_entry(r);
      break;
    case 3:
      c.id = get_u32(ccr_get(r, 4));
      break;
    case 4:
      c.key = read_queue_key(r);
      break;
    case 5:
      c.categories = read_category_table(r);
      break;
    // Command 6 carries no payload.
    case 6:
      break;
    default:
      error_log("default case in %s, command=%d\n", "unknown-function", c.command);
      // An unknown command is fatal because its payload length is unknown, so the rest of the
      // stream cannot be parsed.
      raise_sync_error(message_site::unknown_download_command);
  }
  return c;
}

}  // namespace mnemara
