// The summaries the device sends after the sync header: fingerprints of its
// elements, queue and categories instead of their texts.
//
// Stream, written with Z_HUFFMAN_ONLY:
//   element count (4), then per element in list order:
//     id (4), rp (2, autosync only), text_crc(q) (4), text_crc(a) (4), fields_crc (4)
//   queue count (4), then per entry in queue order:
//     text_crc(q) (4), text_crc(a) (4), ctgr (2)
//   categories_crc (4)
// Every CRC is zlib's crc32 starting from 0, so the CRC of nothing is 0.
#pragma once

#include <cstdint>
#include <functional>

#include "core/records.h"
#include "sync/chunk_writer.h"

namespace mnemara {

std::uint32_t text_crc(const text& t);
// CRC of tm_t_rpt, stm_t_rpt, ctgr, l_ivl, rl_l_ivl, ivl, rp, gr (2 bytes
// each) and sstick, hstick (4 each), little-endian: 24 bytes, exactly the
// listed fields and nothing else.
std::uint32_t fields_crc(const element& e);
// One CRC over the category table from the last index down to 0: name,
// the four colours (4 each), parent (2), then qimg, aimg, qfont, afont when
// present. cat_id takes no part.
std::uint32_t categories_crc();

enum class summary_kind { autosync, plain };

// Called for each queue entry as it is summarised, so the caller can index
// the queue by the same CRCs without computing them twice.
using queue_summary_visitor =
    std::function<void(queue_entry& entry, std::uint32_t q_crc, std::uint32_t a_crc)>;

// Puts the summary of db into w; the caller finishes the writer.
void write_summary(ccw& w, summary_kind kind, std::uint32_t categories_fingerprint,
                   const queue_summary_visitor& visit = {});

}  // namespace mnemara
