// Reading elements.bin; the layout is described in binary_file.h.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "calendar/calendar.h"
#include "core/binary_file.h"
#include "core/byte_io.h"
#include "core/category_tree.h"
#include "core/database.h"
#include "core/element_blocks.h"
#include "core/element_list.h"
#include "core/error_log.h"
#include "core/files.h"

namespace mnemara {
namespace {

constexpr const char* corruption_message =
    "ERROR: a problem while reading binary file format was detected.\nPossible reasons:\n\t1. Bug "
    "in Mnemara core related to load/save binary file format routines (unlikely).\n\t2. I/O error "
    "(e.g., failure of disk).\n\t3. Data wasn't fully saved on last Mnemara exit (e.g., sudden "
    "lack of power supply while writting database).\nTherefore I can't read %s.\n";

struct file_closer {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

class bin_loader {
 public:
  bin_loader(std::FILE* file, const std::string& path, bin_refusal& refusal)
      : in_(file), path_(path), refusal_(refusal) {}

  // 0 loaded, 1 refused.
  int load() {
    in_.ensure(bin_header_size);
    std::uint16_t version = 0;
    const bool has_version = in_.u16(version);
    if (!has_version || version != core_version) {
      refusal_.why =
          has_version ? bin_refusal::reason::other_layout : bin_refusal::reason::cut_short;
      refusal_.version = version;
      error_log(
          "WARNING: Old format of binary file detected (or binary file corrupted) \"%s\", I will "
          "try to read elements.xml instead if possible.\n",
          path_.c_str());
      return refuse();
    }
    db.category_table.clear();
    db.element_count = 0;
    if (!read_categories()) return refuse_as_corrupt();
    report_superfluous_categories();
    if (!read_elements()) return refuse_as_corrupt();
    finish_categories();
    return 0;
  }

 private:
  int refuse() {
    db.time_of_start = static_cast<std::uint32_t>(time_now());
    return 1;
  }

  int refuse_as_corrupt() {
    if (refusal_.why == bin_refusal::reason::none) {
      refusal_.why = bin_refusal::reason::cut_short;
      refusal_.items_before = db.element_count;
    }
    error_log(corruption_message, path_.c_str());
    erase_memory_after_ll();
    return refuse();
  }

  bool read_categories() {
    std::uint32_t time_of_start = 0;
    std::uint16_t n = 0;
    if (!in_.u32(time_of_start) || !in_.u16(n)) return false;
    db.time_of_start = time_of_start;
    // Grown record by record: a damaged count must not cost a table of
    // 65,535 entries before the file runs out.
    categories_map_.clear();
    for (int i = 0; i < n; ++i) {
      if (!read_category(i)) return false;
    }
    return true;
  }

  bool read_category(int i) {
    in_.ensure(bin_max_category_record);
    std::uint16_t p = 0;
    std::uint16_t length = 0;
    if (!in_.u16(p) || !in_.u16(length)) return false;
    if (length > bin_max_category_name) {
      // A damaged file, refused like one cut short, so that it can be explained.
      error_log("ERROR: load_bin(): len(=%hu) > (MAX_CTGR_LEN + 1)\n", length);
      refusal_.why = bin_refusal::reason::category_name_too_long;
      return false;
    }
    const unsigned char* name_bytes = in_.take(length);
    if (!name_bytes) return false;
    const std::string name(reinterpret_cast<const char*>(name_bytes), length);
    // A forward reference (p > i) is kept as it stands; the writer never
    // produces one and finish_categories repairs one that leads nowhere.
    const int parent = p == i ? no_parent : p < i ? categories_map_[p] : p;
    const int index = categories_.find_or_add(name, parent);
    categories_map_.push_back(static_cast<std::uint16_t>(index));
    if (index != i) {
      error_log(
          "Warning: categoriesMap[%d]==%d, curCat=%d, catName=[%s] (seems like there is a problem "
          "with category data, but it will be automatically fixed)\n",
          i, index, index, name.c_str());
    }
    return read_category_looks(index);
  }

  bool read_category_looks(int index) {
    // An empty name creates nothing; its record is read and dropped.
    category scratch;
    category& cat = static_cast<std::size_t>(index) < db.category_table.size()
                        ? *db.category_table[static_cast<std::size_t>(index)]
                        : scratch;
    if (!in_.u32(cat.qbgclr) || !in_.u32(cat.abgclr) || !in_.u32(cat.qfntclr) ||
        !in_.u32(cat.afntclr))
      return false;
    for (text* field : {&cat.qimg, &cat.aimg, &cat.qfont, &cat.afont}) {
      std::string_view value;
      if (!text_in_place(in_, value)) return false;
      if (!value.empty()) *field = value;
    }
    return true;
  }

  // One element record as the file holds it; the texts stay in the file's
  // bytes until the element is made.
  struct element_record {
    std::uint16_t tm_t_rpt, stm_t_rpt, ctgr;
    std::uint32_t id;
    std::string_view q, a;
    std::uint16_t l_ivl, rl_l_ivl, ivl, rp, gr;
    std::uint32_t sstick, hstick;
  };

  bool read_elements() {
    element_carver carver;
    for (;;) {
      in_.ensure(bin_max_element_record);
      element_record r;
      if (in_.holds(bin_max_element_record)) {
        // The whole record is in the window, whatever its texts' lengths.
        unchecked_fields fields(in_.position());
        read_element(fields, r);
        in_.skip(fields.consumed());
      } else {
        if (!in_.u16(r.tm_t_rpt)) return true;  // the normal end of the file
        if (!read_element_rest(in_, r)) return false;
      }
      element* e = carver.make(r.q, r.a);
      e->tm_t_rpt = r.tm_t_rpt;
      e->stm_t_rpt = r.stm_t_rpt;
      e->ctgr = r.ctgr;
      e->id = r.id;
      e->l_ivl = r.l_ivl;
      e->rl_l_ivl = r.rl_l_ivl;
      e->ivl = r.ivl;
      e->rp = r.rp;
      e->gr = r.gr;
      e->sstick = r.sstick;
      e->hstick = r.hstick;
      repair_element(*e);
      append(e);
    }
  }

  template <typename Fields>
  static void read_element(Fields& in, element_record& r) {
    in.u16(r.tm_t_rpt);
    read_element_rest(in, r);
  }

  template <typename Fields>
  static bool read_element_rest(Fields& in, element_record& r) {
    return in.u16(r.stm_t_rpt) && in.u16(r.ctgr) && in.u32(r.id) &&
           text_in_place(in, r.q, max_text_bytes) && text_in_place(in, r.a, max_text_bytes) &&
           in.u16(r.l_ivl) && in.u16(r.rl_l_ivl) && in.u16(r.ivl) && in.u16(r.rp) && in.u16(r.gr) &&
           in.u32(r.sstick) && in.u32(r.hstick);
  }

  // A text's bytes in the file, of which at most `limit` are kept.
  template <typename Fields>
  static bool text_in_place(Fields& in, std::string_view& out, std::size_t limit = 0xFFFF) {
    std::uint16_t length = 0;
    if (!in.u16(length)) return false;
    const unsigned char* bytes = in.take(length);
    if (!bytes) return false;
    out = std::string_view(reinterpret_cast<const char*>(bytes), length).substr(0, limit);
    return true;
  }

  void repair_element(element& e) {
    const std::size_t n = categories_map_.size();
    if (e.ctgr >= n) {
      error_log(
          "WARNING: e->ctgr=%d, while there are only %d categories. i.e., element had been "
          "associated with non-existing category, it will be moved to default (first root) "
          "category\n",
          e.ctgr, static_cast<int>(n));
      e.ctgr = 0;
    } else {
      e.ctgr = categories_map_[e.ctgr];
    }
    if (e.rp > max_repetitions) e.rp = max_repetitions;
    hold_interval(e.ivl, "ivl");
    // Our files never hold more; a damaged one must not feed the network
    // inputs it was never scaled for.
    hold_interval(e.l_ivl, "l_ivl");
    hold_interval(e.rl_l_ivl, "rl_l_ivl");
  }

  static void hold_interval(std::uint16_t& days, const char* field) {
    if (days <= max_interval) return;
    error_log("WARNING: e->%s out of scale (%hu), correcting\n", field, days);
    days = max_interval;
  }

  // The file keeps the list's order, so appending keeps loading linear; an
  // element out of order (a file we did not write) is sorted in.
  void append(element* e) {
    if (!out_of_order_ && !db.day_index.empty() && e->tm_t_rpt < db.day_index.rbegin()->first) {
      out_of_order_ = true;
      error_log("Warning: elements in %s were not in review order; sorted\n", path_.c_str());
    }
    append_element(e);
    ++db.element_count;
  }

  void report_superfluous_categories() {
    const int superfluous = static_cast<int>(categories_map_.size()) - category_count();
    if (superfluous != 0) {
      error_log("Warning: %d category/categories data was superflous in elements.bin\n",
                superfluous);
    }
  }

  void finish_categories() {
    // Every element needs a category to belong to.
    if (category_count() == 0) create_root_category();
    repair_category_parents();
    db.categories_ordered = parents_come_first();
  }

  static bool parents_come_first() {
    for (std::size_t c = 0; c < db.category_table.size(); ++c) {
      if (db.category_table[c]->parent > c) return false;
    }
    return true;
  }

  file_window in_;
  const std::string& path_;
  bin_refusal& refusal_;
  std::vector<std::uint16_t> categories_map_;
  category_finder categories_;
  bool out_of_order_ = false;
};

}  // namespace

int load_bin(const std::string& path, bin_refusal* refusal) {
  bin_refusal ignored;
  bin_refusal& why = refusal ? *refusal : ignored;
  why = {};
  if (db.element_list) {
    error_log(
        "WARNING: load_bin(): List is not empty! I will call erase_memory_after_ll() myself.\n");
    erase_memory_after_ll();
  }
  std::unique_ptr<std::FILE, file_closer> file(fopen_utf8(path, "rb"));
  if (!file) {
    why.why = bin_refusal::reason::cannot_open;
    why.error = errno;
    db.time_of_start = static_cast<std::uint32_t>(time_now());
    return 1;
  }
  if (struct stat st{}; ::fstat(::fileno(file.get()), &st) == 0)
    why.file_bytes = static_cast<std::uint64_t>(st.st_size);
  return bin_loader(file.get(), path, why).load();
}

}  // namespace mnemara
