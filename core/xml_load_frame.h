// The frame both layouts of elements.xml are read in: the file opened and
// the database emptied, the header, the body line by line outside comments,
// the end-tag check and the finish. Each layout's loader derives from it and
// handles the lines between items (between_items), setting end_tag_seen_ at
// the closing root tag.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "core/database.h"
#include "core/error_log.h"
#include "core/files.h"
#include "core/xml_file.h"

namespace mnemara {

// What a layout says when its file breaks off or lacks its end tag.
struct xml_load_texts {
  const char* read_failure_before_path;
  const char* read_failure_after_path;
  const char* missing_end_tag;
};

template <class Loader>
class xml_load_frame {
 public:
  // 0 loaded, 1 refused; a header of the older layout gives older_layout
  // (1 when this layout has nothing to hand it to).
  int load(const xml_header_rules& rules, int older_layout, const xml_load_texts& texts) {
    switch (read_xml_header(in_, rules)) {
      case xml_header::older_layout:
        if (older_layout != 1) return older_layout;
        abandon_xml_load();
        return 1;
      case xml_header::refused:
        abandon_xml_load();
        return 1;
      case xml_header::ended:
        return fail(texts);
      case xml_header::read:
        break;
    }
    if (!read_body()) {
      abandon_xml_load();
      return 1;
    }
    if (in_.failed()) return fail(texts);
    if (!end_tag_seen_) error_log("%s", texts.missing_end_tag);
    finish_xml_categories();
    return 0;
  }

 protected:
  xml_load_frame(std::FILE* file, const std::string& path, const xml_item_layout& layout)
      : in_(file), path_(path), items_(in_, path, layout, categories_) {}

  xml_line_reader in_;
  const std::string& path_;
  category_finder categories_;
  xml_item_reader items_;
  bool end_tag_seen_ = false;

 private:
  int fail(const xml_load_texts& texts) {
    error_log("%s%s%s", texts.read_failure_before_path, path_.c_str(),
              texts.read_failure_after_path);
    abandon_xml_load();
    return 1;
  }

  bool read_body() {
    std::string_view line;
    while (in_.next_outside_comments(line)) {
      const bool read =
          items_.in_item() ? items_.line(line) : static_cast<Loader*>(this)->between_items(line);
      if (!read) return false;
    }
    return true;
  }
};

// Opens path, empties the database and runs Loader's load on it; 1 when
// the file cannot be opened. The file is closed before this returns.
template <class Loader>
int read_xml_file(const std::string& path) {
  const auto closer = [&path](std::FILE* file) { close_file(file, path); };
  std::unique_ptr<std::FILE, decltype(closer)> file(fopen_utf8(path, "rt"), closer);
  if (!file) return 1;
  db.category_table.clear();
  erase_memory_after_ll();
  db.categories_ordered = false;
  return Loader(file.get(), path).load();
}

}  // namespace mnemara
