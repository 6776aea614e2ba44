#include "today/review_state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>

#include "calendar/calendar.h"
#include "core/file_format.h"
#include "today/file_reader.h"

namespace mnemara::today {
namespace {

// elements.bin, little-endian, no padding; a text is a 2-byte byte count
// followed by that many bytes:
//   header: version (2, always 12), time_of_start (4), category count N (2)
//   N categories: parent (2), name (text), four colours (16),
//     qimg, aimg, qfont, afont (texts)
//   elements to the end of the file, in ascending tm_t_rpt:
//     tm_t_rpt (2), stm_t_rpt (2), ctgr (2), id (4), q (text), a (text),
//     l_ivl, rl_l_ivl, ivl, rp, gr (2 each), sstick (4), hstick (4)
constexpr std::size_t category_colours_size = 16;
constexpr int category_texts_after_colours = 4;
constexpr std::size_t element_fields_after_day = 2 + 2 + 4;
constexpr std::size_t element_fields_after_texts = 5 * 2 + 4 + 4;
static_assert(2 + element_fields_after_day + 2 + 2 + element_fields_after_texts ==
                  bin_element_fixed_size,
              "an element record is 32 bytes plus its texts");
static_assert(2 + 2 + category_colours_size + 2 * category_texts_after_colours ==
                  bin_category_fixed_size,
              "a category record is 28 bytes plus its texts");

bool skip_text(file_reader& in) {
  const auto length = in.u16();
  return length && in.skip(*length);
}

bool skip_category(file_reader& in) {
  if (!in.skip(2) || !skip_text(in) || !in.skip(category_colours_size)) return false;
  for (int i = 0; i < category_texts_after_colours; ++i) {
    if (!skip_text(in)) return false;
  }
  return true;
}

std::size_t le16(const unsigned char* bytes) {
  return static_cast<std::size_t>(bytes[0] | bytes[1] << 8);
}

bool skip_element_after_day(file_reader& in) {
  return in.skip(element_fields_after_day) && skip_text(in) && skip_text(in) &&
         in.skip(element_fields_after_texts);
}

struct buffered_walk {
  std::size_t consumed = 0;  // bytes of the elements passed
  std::int64_t due = 0;
  bool reached_later_day = false;
};

// Passes the due elements that lie wholly in bytes, on local variables: the
// walk is a chain of dependent loads (each length gives the next position),
// so nothing else may sit on it.
buffered_walk walk_buffered(std::span<const unsigned char> bytes, std::uint16_t today) {
  constexpr std::size_t question_at = 2 + element_fields_after_day;
  const unsigned char* const data = bytes.data();
  const std::size_t size = bytes.size();
  buffered_walk walk;
  std::size_t at = 0;
  while (size - at >= question_at + 2) {
    if (today < le16(data + at)) {
      walk.reached_later_day = true;
      break;
    }
    const std::size_t answer_at = question_at + 2 + le16(data + at + question_at);
    if (size - at < answer_at + 2) break;
    const std::size_t element_size =
        answer_at + 2 + le16(data + at + answer_at) + element_fields_after_texts;
    if (size - at < element_size) break;
    at += element_size;
    ++walk.due;
  }
  walk.consumed = at;
  return walk;
}

// Counts the elements due on or before today; the file's order lets the walk
// stop at the first one due later. A file that ends where an element would
// begin ends the count. Elements that straddle two reads go field by field.
int count_elements_due(file_reader& in, std::uint16_t today) {
  std::int64_t due = 0;
  for (;;) {
    const buffered_walk walk = walk_buffered(in.buffered(), today);
    in.skip(walk.consumed);
    due += walk.due;
    if (walk.reached_later_day) break;
    const auto day = in.u16();
    if (!day || today < *day) break;
    if (!skip_element_after_day(in)) return damaged_file;
    ++due;
  }
  // More due reviews than an int holds cannot be shown anyway.
  return static_cast<int>(std::min<std::int64_t>(due, INT_MAX));
}

// Opening without blocking and taking regular files only: a FIFO or a
// device in place of a file must not stall the home screen.
int open_regular_file(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  struct stat status;
  if (fd >= 0 && (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))) {
    close(fd);
    return -1;
  }
  return fd;
}

// The learning program holds this file while its database is open. One
// call asks what opening it for reading would answer.
bool is_locked(const std::string& data_dir) {
  return access((data_dir + "/lockfile").c_str(), R_OK) == 0;
}

}  // namespace

int count_due_reviews(int fd) {
  file_reader in(fd);
  const auto version = in.u16();
  if (!version || *version != core_version) return other_version;
  const auto time_of_start = in.u32();
  const auto categories = in.u16();
  if (!time_of_start || !categories) return damaged_file;
  for (std::uint16_t i = 0; i < *categories; ++i) {
    if (!skip_category(in)) return damaged_file;
  }
  const std::uint16_t today = day_number(static_cast<time_value>(*time_of_start), 0);
  return count_elements_due(in, today);
}

int review_state(const std::string& data_dir) {
  if (is_locked(data_dir)) return database_locked;
  const int fd = open_regular_file(data_dir + "/elements.bin");
  if (fd < 0) return no_database;
  const int state = count_due_reviews(fd);
  close(fd);
  return state;
}

}  // namespace mnemara::today
