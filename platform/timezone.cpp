#include "platform/timezone.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace mnemara::platform {
namespace {

constexpr std::int32_t seconds_per_hour = 3600;
constexpr std::int32_t seconds_per_day = 86400;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool take(std::string_view& s, char c) {
  if (s.empty() || s.front() != c) return false;
  s.remove_prefix(1);
  return true;
}

// 1 to max_digits decimal digits; more digits make the text no rule, so no
// value can overflow.
std::optional<std::int32_t> read_number(std::string_view& s, int max_digits) {
  std::int32_t value = 0;
  int digits = 0;
  while (!s.empty() && is_digit(s.front())) {
    if (++digits > max_digits) return std::nullopt;
    value = value * 10 + (s.front() - '0');
    s.remove_prefix(1);
  }
  if (digits == 0) return std::nullopt;
  return value;
}

// A zone name: three or more letters, or <...> of letters, digits, + and -.
bool read_name(std::string_view& s) {
  std::size_t length = 0;
  if (take(s, '<')) {
    while (length < s.size() &&
           (is_alpha(s[length]) || is_digit(s[length]) || s[length] == '+' || s[length] == '-')) {
      ++length;
    }
    if (length < 3 || length == s.size() || s[length] != '>') return false;
    s.remove_prefix(length + 1);
    return true;
  }
  while (length < s.size() && is_alpha(s[length])) ++length;
  if (length < 3) return false;
  s.remove_prefix(length);
  return true;
}

// [+-]hh[:mm[:ss]] in seconds. Offsets allow hours up to 24; transition times
// may carry three digits of hours (-167 to 167).
std::optional<std::int32_t> read_hms(std::string_view& s, int hour_digits, std::int32_t max_hour) {
  std::int32_t sign = 1;
  if (take(s, '-')) {
    sign = -1;
  } else {
    take(s, '+');
  }
  const auto hours = read_number(s, hour_digits);
  if (!hours || *hours > max_hour) return std::nullopt;
  std::int32_t seconds = *hours * seconds_per_hour;
  for (std::int32_t unit : {60, 1}) {
    if (!take(s, ':')) break;
    const auto part = read_number(s, 2);
    if (!part || *part > 59) return std::nullopt;
    seconds += *part * unit;
  }
  return sign * seconds;
}

struct transition_date {
  bool day_in_month = false;  // Mm.w.d with values in range and a time within the day
  transition_rule rule;
};

// Mm.w.d, Jn or n, then an optional /time (default 02:00:00).
std::optional<transition_date> read_date(std::string_view& s) {
  transition_date date;
  if (take(s, 'M')) {
    const auto month = read_number(s, 2);
    if (!month || !take(s, '.')) return std::nullopt;
    const auto week = read_number(s, 1);
    if (!week || !take(s, '.')) return std::nullopt;
    const auto weekday = read_number(s, 1);
    if (!weekday) return std::nullopt;
    date.day_in_month = *month >= 1 && *month <= 12 && *week >= 1 && *week <= 5 && *weekday <= 6;
    date.rule.month = static_cast<std::uint16_t>(*month);
    date.rule.day = static_cast<std::uint16_t>(*week);
    date.rule.day_of_week = static_cast<std::uint16_t>(*weekday);
  } else {
    take(s, 'J');
    if (!read_number(s, 3)) return std::nullopt;
  }
  std::int32_t time = 2 * seconds_per_hour;
  if (take(s, '/')) {
    const auto parsed = read_hms(s, 3, 167);
    if (!parsed) return std::nullopt;
    time = *parsed;
  }
  if (time < 0 || time > seconds_per_day) date.day_in_month = false;
  if (date.day_in_month) {
    date.rule.hour = static_cast<std::uint16_t>(time / seconds_per_hour);
    date.rule.minute = static_cast<std::uint16_t>(time / 60 % 60);
    date.rule.second = static_cast<std::uint16_t>(time % 60);
  }
  return date;
}

// TZif (RFC 8536), integers big-endian:
//   header (44 bytes): "TZif", version (0, '2', '3', '4'), 15 reserved bytes,
//     then six 4-byte counts: isutcnt, isstdcnt, leapcnt, timecnt, typecnt,
//     charcnt.
//   data: timecnt times, timecnt type indices (1 byte), typecnt types
//     (6 bytes), charcnt name bytes, leapcnt leap records, isstdcnt and
//     isutcnt flags (1 byte). Times and leap times are 4 bytes in the first
//     block and 8 bytes in the second.
//   version 2 and later: a second header and data block, then the footer,
//     a POSIX rule between two newlines.
constexpr std::size_t header_size = 44;
constexpr std::size_t max_zone_file_size = 1 << 20;

std::uint64_t read_be32(const std::string& bytes, std::size_t at) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// Offset just past the header and data block that start at `at`, or nothing
// when the bytes are not a TZif block.
std::optional<std::size_t> skip_block(const std::string& bytes, std::size_t at,
                                      std::uint64_t time_size) {
  if (bytes.size() - at < header_size || bytes.compare(at, 4, "TZif") != 0) return std::nullopt;
  const std::uint64_t isutcnt = read_be32(bytes, at + 20);
  const std::uint64_t isstdcnt = read_be32(bytes, at + 24);
  const std::uint64_t leapcnt = read_be32(bytes, at + 28);
  const std::uint64_t timecnt = read_be32(bytes, at + 32);
  const std::uint64_t typecnt = read_be32(bytes, at + 36);
  const std::uint64_t charcnt = read_be32(bytes, at + 40);
  // Each count is below 2^32, so the sum cannot overflow 64 bits.
  const std::uint64_t data = timecnt * (time_size + 1) + typecnt * 6 + charcnt +
                             leapcnt * (time_size + 4) + isstdcnt + isutcnt;
  if (data > bytes.size() - at - header_size) return std::nullopt;
  return at + header_size + static_cast<std::size_t>(data);
}

std::optional<std::string> footer_of(const std::string& bytes) {
  if (bytes.size() < header_size || bytes.compare(0, 4, "TZif") != 0 || bytes[4] < '2') {
    return std::nullopt;
  }
  const auto second_block = skip_block(bytes, 0, 4);
  if (!second_block) return std::nullopt;
  const auto footer = skip_block(bytes, *second_block, 8);
  if (!footer || *footer >= bytes.size() || bytes[*footer] != '\n') return std::nullopt;
  const std::size_t end = bytes.find('\n', *footer + 1);
  if (end == std::string::npos) return std::nullopt;
  return bytes.substr(*footer + 1, end - *footer - 1);
}

class file_descriptor {
 public:
  explicit file_descriptor(int fd) : fd_(fd) {}
  ~file_descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  file_descriptor(const file_descriptor&) = delete;
  file_descriptor& operator=(const file_descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Only regular files are read: TZ may name a FIFO or a device, and opening
// without blocking keeps a FIFO from stalling us.
std::optional<std::string> read_zone_file(const std::string& path) {
  const file_descriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat status;
  if (file.get() < 0 || fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return std::nullopt;
  }
  std::string bytes;
  char buffer[4096];
  while (bytes.size() <= max_zone_file_size) {
    const ssize_t got = read(file.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return std::nullopt;
}

std::optional<time_zone_description> zone_of_file(const std::string& path) {
  const auto bytes = read_zone_file(path);
  if (!bytes) return std::nullopt;
  const auto footer = footer_of(*bytes);
  if (!footer) return std::nullopt;
  return parse_tz_rule(*footer);
}

// Relative names are looked up where the C library looks them up, so the
// description agrees with the wall clock that localtime_r reports.
std::string zone_path(std::string_view name) {
  if (name.front() == '/') return std::string(name);
  const char* dir = std::getenv("TZDIR");
  std::string path = dir != nullptr && *dir != '\0' ? dir : "/usr/share/zoneinfo";
  path += '/';
  path += name;
  return path;
}

}  // namespace

std::optional<time_zone_description> parse_tz_rule(std::string_view rule) {
  std::string_view s = rule;
  if (!read_name(s)) return std::nullopt;
  const auto standard_offset = read_hms(s, 2, 24);
  if (!standard_offset) return std::nullopt;
  time_zone_description zone;
  zone.bias = *standard_offset / 60;
  if (s.empty()) return zone;

  if (!read_name(s)) return std::nullopt;
  std::int32_t daylight_offset = *standard_offset - seconds_per_hour;
  if (!s.empty() && s.front() != ',') {
    const auto offset = read_hms(s, 2, 24);
    if (!offset) return std::nullopt;
    daylight_offset = *offset;
  }
  if (s.empty()) return zone;

  if (!take(s, ',')) return std::nullopt;
  const auto start = read_date(s);
  if (!start || !take(s, ',')) return std::nullopt;
  const auto end = read_date(s);
  if (!end || !s.empty()) return std::nullopt;
  if (!start->day_in_month || !end->day_in_month) return zone;

  zone.daylight_bias = (daylight_offset - *standard_offset) / 60;
  zone.daylight_date = start->rule;
  zone.standard_date = end->rule;
  return zone;
}

std::optional<time_zone_description> system_time_zone() {
  const char* tz = std::getenv("TZ");
  if (tz == nullptr) return zone_of_file("/etc/localtime");
  std::string_view name = tz;
  take(name, ':');
  // The C library reads an empty TZ as UTC.
  if (name.empty()) return time_zone_description{};
  // A zone file comes first, as in the C library: EST5EDT is both a file
  // with daylight rules and a rule without them.
  if (auto zone = zone_of_file(zone_path(name))) return zone;
  return parse_tz_rule(name);
}

}  // namespace mnemara::platform
