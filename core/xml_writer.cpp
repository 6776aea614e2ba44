// Writing the current layout of elements.xml (described in xml_file.h) so
// that load_xml reads back the same categories, in the same table order, and
// the same elements, in the same list order.
//
// The categories come first, in table order, each declared with its looks
// inside the blocks of its ancestors; the items follow in list order, each
// inside the blocks of its category, which are reopened by name (the reader
// finds them again). What the reader cannot take back is written in the
// nearest form it can:
// - attribute values: cut at a NUL byte or line feed, double quotes become
//   single quotes (as for category names), at most 128 bytes (127 for a
//   name), cut between characters;
// - a colour 0 is left out (a colour text always reads back with bits 24-31
//   set); any other colour is written as #RRGGBB without its bits 24-31;
// - a text is cut at a NUL byte; a carriage return before a line feed reads
//   back as the line feed alone; a text holding "<", "&" or "]]>" is written
//   as CDATA; a text too long for the reader's 8,191 bytes (CDATA markers and
//   closing tag included) is cut between characters, and the cut is logged;
// - empty category names, two categories of one name under one parent and
//   categories deeper than 64 levels cannot come back apart.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/byte_io.h"
#include "core/category_tree.h"
#include "core/database.h"
#include "core/error_log.h"
#include "core/files.h"
#include "core/xml_file.h"
#include "platform/utf8_prefix.h"

namespace mnemara {
namespace {

constexpr std::size_t max_value_length = 128;
constexpr std::string_view cdata_start = "<![CDATA[";
constexpr std::string_view cdata_end = "]]>";

std::string_view up_to_nul(std::string_view s) { return s.substr(0, s.find('\0')); }

std::string attribute_value(std::string_view value, std::size_t limit) {
  value = up_to_nul(value);
  std::string clean(platform::utf8_prefix(value.substr(0, value.find('\n')), limit));
  std::replace(clean.begin(), clean.end(), '"', '\'');
  return clean;
}

class xml_writer {
 public:
  explicit xml_writer(std::FILE* file) : out_(file) {}

  bool write() {
    put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<mnemara core_version=\"");
    put_number(core_version);
    put("\" time_of_start=\"");
    put_number(db.time_of_start);
    put("\">\n");
    declare_categories();
    put_elements();
    close_blocks_down_to(0);
    put("</mnemara>\n");
    if (texts_cut_ > 0) {
      error_log(
          "WARNING: write_xml(): %lu question(s) or answer(s) too long for elements.xml were "
          "cut\n",
          static_cast<unsigned long>(texts_cut_));
    }
    return out_.drain();
  }

 private:
  void put(std::string_view s) { out_.bytes(s.data(), s.size()); }

  void put_number(std::uint32_t value) {
    char digits[10];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out_.bytes(digits, static_cast<std::size_t>(end - digits));
  }

  void put_attribute(std::string_view name, std::string_view value) {
    put(name);
    put("=\"");
    put(value);
    put("\"");
  }

  void declare_categories() {
    for (int c = 0; c < category_count(); ++c) {
      const int parent = db.category_table[static_cast<std::size_t>(c)]->parent;
      move_to(is_root_category(c) ? -1 : parent);
      put_category_start(c, true);
    }
  }

  void put_elements() {
    const element* first = db.element_list;
    const element* second = first ? first->next : nullptr;
    // The reader puts a second element in front of a first one of the same
    // day, as insert_element does: written the other way round, they come
    // back in their order.
    if (second && second->tm_t_rpt == first->tm_t_rpt) {
      put_item(*second);
      put_item(*first);
      first = second->next;
    }
    for (const element* e = first; e; e = e->next) put_item(*e);
  }

  // Closes and opens blocks until the innermost open one is c's (none for -1).
  void move_to(int c) {
    path_.clear();
    for (int steps = 0; c >= 0 && c < category_count() && steps <= category_count(); ++steps) {
      path_.push_back(c);
      if (is_root_category(c)) break;
      c = db.category_table[static_cast<std::size_t>(c)]->parent;
    }
    std::reverse(path_.begin(), path_.end());
    std::size_t common = 0;
    while (common < open_.size() && common < path_.size() && open_[common] == path_[common])
      ++common;
    close_blocks_down_to(common);
    for (std::size_t i = common; i < path_.size(); ++i) put_category_start(path_[i], false);
  }

  void close_blocks_down_to(std::size_t depth) {
    for (; open_.size() > depth; open_.pop_back()) put("</category>\n");
  }

  void put_category_start(int c, bool with_looks) {
    const category& cat = *db.category_table[static_cast<std::size_t>(c)];
    put("<category ");
    put_attribute("name", attribute_value(cat.name, max_category_name));
    if (with_looks) {
      const std::pair<const char*, std::uint32_t> colours[] = {{" qbgclr", cat.qbgclr},
                                                               {" abgclr", cat.abgclr},
                                                               {" qfntclr", cat.qfntclr},
                                                               {" afntclr", cat.afntclr}};
      for (auto [attribute, colour] : colours) {
        if (colour != 0) put_attribute(attribute, colour_text(colour));
      }
      const std::pair<const char*, const text*> texts[] = {{" qfont", &cat.qfont},
                                                           {" afont", &cat.afont},
                                                           {" qimg", &cat.qimg},
                                                           {" aimg", &cat.aimg}};
      for (auto [attribute, field] : texts)
        put_attribute(attribute, attribute_value(field->view(), max_value_length));
    }
    put(">\n");
    open_.push_back(c);
  }

  static std::string colour_text(std::uint32_t colour) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string text = "#";
    for (int shift : {0, 8, 16}) {
      text += hex[colour >> (shift + 4) & 0xF];
      text += hex[colour >> shift & 0xF];
    }
    return text;
  }

  void put_item(const element& e) {
    move_to(e.ctgr < category_count() ? e.ctgr : -1);
    const std::pair<const char*, std::uint32_t> fields[] = {
        {"<item id=\"", e.id},     {"\" tmtrpt=\"", e.tm_t_rpt}, {"\" stmtrpt=\"", e.stm_t_rpt},
        {"\" livl=\"", e.l_ivl},   {"\" rllivl=\"", e.rl_l_ivl}, {"\" ivl=\"", e.ivl},
        {"\" rp=\"", e.rp},        {"\" gr=\"", e.gr},           {"\" sstick=\"", e.sstick},
        {"\" hstick=\"", e.hstick}};
    for (auto [before, value] : fields) {
      put(before);
      put_number(value);
    }
    put("\">\n");
    put_text("<q>", "</q>", e.q.view());
    put_text("<a>", "</a>", e.a.view());
    put("</item>\n");
  }

  void put_text(std::string_view tag, std::string_view closing_tag, std::string_view t) {
    t = up_to_nul(t);
    bool cut = false;
    while (text_form(t, closing_tag) > max_text_bytes) {
      const std::size_t over = form_.size() - max_text_bytes;
      t = platform::utf8_prefix(t, t.size() - std::min(over, t.size()));
      cut = true;
    }
    if (cut) ++texts_cut_;
    put(tag);
    put(form_);
    put("\n");
  }

  // Builds in form_ what follows the opening tag, closing tag included, and
  // returns its length. The reader ends a CDATA section at its first "]]>"
  // and the text at the first closing tag after it; a text holding "]]>"
  // has the section end inside its own first "]]>", and a closing tag later
  // in it gets a space ("</q >"), the one change a text can undergo.
  std::size_t text_form(std::string_view t, std::string_view closing_tag) {
    form_.clear();
    const std::size_t split = t.find(cdata_end);
    if (split == std::string_view::npos && t.find_first_of("<&") == std::string_view::npos) {
      form_.append(t);
    } else if (split == std::string_view::npos) {
      form_.append(cdata_start).append(t).append(cdata_end);
    } else {
      form_.append(cdata_start).append(t.substr(0, split + 2)).append(cdata_end);
      for (std::string_view rest = t.substr(split + 2);;) {
        const std::size_t tag = rest.find(closing_tag);
        form_.append(rest.substr(0, tag));
        if (tag == std::string_view::npos) break;
        form_.append(closing_tag.substr(0, closing_tag.size() - 1)).append(" >");
        rest.remove_prefix(tag + closing_tag.size());
      }
    }
    form_.append(closing_tag);
    return form_.size();
  }

  byte_writer out_;
  std::vector<int> open_;  // categories of the open blocks, outermost first
  std::vector<int> path_;
  std::string form_;
  std::size_t texts_cut_ = 0;
};

// Permissions a new file gets from the process's umask, as fopen gives them.
void take_default_permissions(int fd) {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
}

// Removes the temporary file after a failure, keeping the failure's errno.
int give_up(const std::string& temporary, const std::string& path) {
  const int failure = errno;
  ::unlink(temporary.c_str());
  error_log("ERROR: write_xml(): cannot write \"%s\": %s\n", path.c_str(), std::strerror(failure));
  errno = failure;
  return 1;
}

}  // namespace

int write_xml_to(std::FILE* out) {
  order_categories();
  return xml_writer(out).write() ? 0 : 1;
}

int write_xml(const std::string& path) {
  // A name of our own beside the target: no file of the user's is overwritten
  // but the target, and the rename stays within one file system.
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    const int failure = errno;
    error_log("ERROR: write_xml(): cannot write \"%s\": %s\n", path.c_str(),
              std::strerror(failure));
    errno = failure;
    return 1;
  }
  take_default_permissions(fd);
  std::FILE* file = ::fdopen(fd, "wb");
  if (!file) {
    const int failure = errno;
    ::close(fd);
    errno = failure;
    return give_up(temporary, path);
  }
  if (write_xml_to(file) != 0 || !commit_file(file)) {
    const int failure = errno;
    std::fclose(file);
    errno = failure;
    return give_up(temporary, path);
  }
  if (!close_file(file, temporary) || rename_file(temporary, path) != 0)
    return give_up(temporary, path);
  return 0;
}

}  // namespace mnemara
