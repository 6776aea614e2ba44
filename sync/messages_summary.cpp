/*
 * Computes CRC fingerprints and writes the device's summary stream. write_summary walks db's
 * element list and then its queue, adding fixed-size records to a local batch. The batch goes to
 * the writer whenever it reaches batch_size, and the summary ends with the category fingerprint
 * the caller passes in. crc_of continues crc32 from a given start, so several pieces chain into
 * one value. An optional visitor sees each queue entry together with the CRCs just written.
 */
#include "sync/messages_summary.h"

#include <zlib.h>

#include <string>

#include "core/database.h"
#include "sync/messages_wire.h"

namespace mnemara {
namespace {

// Passing an earlier result as crc gives the CRC of the concatenated bytes, which is how
// categories_crc builds one value from many fields.
std::uint32_t crc_of(std::uint32_t crc, std::string_view bytes) {
  return static_cast<std::uint32_t>(
      crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// Summaries of a large database are many tiny fields; handing them to the
// writer in batches keeps deflate's per-call cost out of the loop.
constexpr std::size_t batch_size = 16384;

void flush_if_full(ccw& w, std::string& batch) {
  if (batch.size() < batch_size) return;
  ccw_put(w, batch.data(), batch.size());
  batch.clear();
}

}  // namespace

std::uint32_t text_crc(const text& t) { return crc_of(0, t.view()); }

std::uint32_t fields_crc(const element& e) {
  // Called once per element of the summary: no allocation here.
  unsigned char bytes[element_fields_wire_size];
  unsigned char* at = bytes;
  for (std::uint16_t v :
       {e.tm_t_rpt, e.stm_t_rpt, e.ctgr, e.l_ivl, e.rl_l_ivl, e.ivl, e.rp, e.gr}) {
    *at++ = static_cast<unsigned char>(v);
    *at++ = static_cast<unsigned char>(v >> 8);
  }
  for (std::uint32_t v : {e.sstick, e.hstick})
    for (int shift = 0; shift < 32; shift += 8) *at++ = static_cast<unsigned char>(v >> shift);
  // at - bytes counts the bytes actually written: 16 + 8 = 24.
  return static_cast<std::uint32_t>(crc32(0, bytes, static_cast<uInt>(at - bytes)));
}

std::uint32_t categories_crc() {
  std::uint32_t crc = 0;
  std::string fixed;
  // i-- > 0 lets the unsigned index reach 0 without wrapping; a null slot is skipped and adds
  // nothing.
  for (auto i = db.category_table.size(); i-- > 0;) {
    const category* c = db.category_table[i].get();
    if (c == nullptr) continue;
    crc = crc_of(crc, c->name);
    fixed.clear();
    for (std::uint32_t colour : {c->qbgclr, c->abgclr, c->qfntclr, c->afntclr})
      put_u32(fixed, colour);
    put_u16(fixed, c->parent);
    crc = crc_of(crc, fixed);
    // An absent text adds no bytes, while the fixed part uses the same put_u32/put_u16 layout as
    // the wire.
    for (const text* t : {&c->qimg, &c->aimg, &c->qfont, &c->afont})
      if (t->present()) crc = crc_of(crc, t->view());
  }
  return crc;
}

void write_summary(ccw& w, summary_kind kind, std::uint32_t categories_fingerprint,
                   const queue_summary_visitor& visit) {
  std::string batch;
  // Extra room past batch_size because flush_if_full runs only after a whole record has been
  // appended, so the batch can go past the threshold by one record.
  batch.reserve(batch_size + 64);
  put_u32(batch, element_count());
  for (const element* e = db.element_list; e != nullptr; e = e->next) {
    put_u32(batch, e->id);
    // rp is included only for autosync, so an autosync element record is 18 bytes and a plain one
    // 16.
    if (kind == summary_kind::autosync) put_u16(batch, e->rp);
    put_u32(batch, text_crc(e->q));
    put_u32(batch, text_crc(e->a));
    put_u32(batch, fields_crc(*e));
    flush_if_full(w, batch);
  }
  put_u32(batch, queue_count());
  for (queue_entry* q = db.queue_list; q != nullptr; q = q->next) {
    const std::uint32_t q_crc = text_crc(q->q);
    const std::uint32_t a_crc = text_crc(q->a);
    put_u32(batch, q_crc);
    put_u32(batch, a_crc);
    put_u16(batch, q->ctgr);
    // The visitor gets the same CRCs written above; an empty visitor is skipped.
    if (visit) visit(*q, q_crc, a_crc);
    flush_if_full(w, batch);
  }
  put_u32(batch, categories_fingerprint);
  // This last put also carries whatever the loops left below batch_size; the writer is not
  // finished here.
  ccw_put(w, batch.data(), batch.size());
}

}  // namespace mnemara
