// elements.bin, the primary store of the learning database.
//
// All integers little-endian and unsigned, no padding. A text is a 16-bit
// byte count followed by that many bytes of UTF-8, without terminator.
//
// Header (8 bytes):
//   0  u16  version, always 12 (core_version); anything else is an older layout
//   2  u32  time_of_start, seconds since 1970-01-01 UTC
//   6  u16  N, the number of category records that follow
//
// Category record, N of them in table order (parents before children):
//   u16  parent: position of the parent record; its own position for a root
//   u16  name length: at most 127 when written, up to 129 accepted
//   ...  name
//   u32  qbgclr, abgclr, qfntclr, afntclr (colours)
//   text qimg, aimg, qfont, afont (length 0 when absent)
//
// Element record, from the last category record to the end of the file, in
// list order so that tm_t_rpt never decreases (the today item stops counting
// at the first record due after today); 32 bytes plus the two texts:
//   u16  tm_t_rpt    u16 stm_t_rpt    u16 ctgr (category record position)
//   u32  id          text q           text a
//   u16  l_ivl       u16 rl_l_ivl     u16 ivl     u16 rp     u16 gr
//   u32  sstick      u32 hstick
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/file_format.h"

namespace mnemara {

// Longest category name a reader accepts; a longer one ends the program.
constexpr std::size_t bin_max_category_name = 129;
// Largest records a reader may meet: every text at its 16-bit limit.
constexpr std::size_t bin_max_text = 2 + 0xFFFF;
constexpr std::size_t bin_max_category_record =
    bin_category_fixed_size + bin_max_category_name + 4 * (bin_max_text - 2);
constexpr std::size_t bin_max_element_record = bin_element_fixed_size + 2 * (bin_max_text - 2);

// Why load_bin refused a file, for a person to be told.
struct bin_refusal {
  enum class reason { none, cannot_open, other_layout, cut_short, category_name_too_long };
  reason why = reason::none;
  int error = 0;                   // cannot_open: the errno of the open
  std::uint16_t version = 0;       // other_layout: the version field
  std::uint32_t items_before = 0;  // cut_short: the whole items before the cut
  std::uint64_t file_bytes = 0;
};

// Loads the database from path into an empty category table; 0 loaded, 1 not
// loaded (time_of_start is then now, and `refusal` says why). Repairs and
// reports what it can.
int load_bin(const std::string& path, bin_refusal* refusal = nullptr);

// Writes the database to temporary_path, then renames it over final_path.
// 0 written; 1 cannot create the temporary file; 5 write error; 2 close
// error; 4 rename error. On every failure the final file is untouched.
int write_bin(const std::string& temporary_path, const std::string& final_path);

// Writes elements.bin of the data directory; 0 saved, 1 not saved.
int save_elements();

}  // namespace mnemara
