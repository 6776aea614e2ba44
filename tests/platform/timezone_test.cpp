/*
 * Tests parse_tz_rule, which turns POSIX TZ rule text into a time_zone_description of minute
 * offsets and day-in-month transitions, and system_time_zone, which takes the zone from the TZ
 * variable either as such a rule or from the footer of a TZif file. Results are compared as text
 * made by describe, so a failure prints every field at once. A damage test changes two rules one
 * character at a time and checks every accepted result against the invariants in broken_field. The
 * system tests change TZ only through scoped_tz, which puts the old value back when each test or
 * loop pass ends, and they build TZif files byte by byte in the test temporary directory.
 */
#include "platform/timezone.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace mnemara::platform {
namespace {

// A month of 0 marks an absent transition, so it prints as none; otherwise the rule prints in the
// POSIX M form with a zero-padded time, e.g. month 3, week 5, Sunday at 2 h gives M3.5.0/02:00:00.
std::string describe_rule(const transition_rule& r) {
  if (r.month == 0) return "none";
  char text[64];
  std::snprintf(text, sizeof text, "M%d.%d.%d/%02d:%02d:%02d", r.month, r.day, r.day_of_week,
                r.hour, r.minute, r.second);
  return text;
}

// One line per description, so a failing case shows every field.
std::string describe(const std::optional<time_zone_description>& zone) {
  // An empty optional means parse_tz_rule refused the text.
  if (!zone) return "not a rule";
  return "bias " + std::to_string(zone->bias) + " std " + std::to_string(zone->standard_bias) +
         " dst " + std::to_string(zone->daylight_bias) + " from " +
         describe_rule(zone->daylight_date) + " to " + describe_rule(zone->standard_date);
}

// One rule text and the description it must give, in the form describe prints.
struct rule_case {
  const char* rule;
  const char* expected;
};

TEST(ParseTzRule, MapsRulesToDescriptions) {
  // The bias is in minutes west of UTC, so CET-1 gives -60 and EST5 gives 300. dst is the extra
  // minutes in daylight time: -60 when no daylight offset is written, -660 - -630 = -30 for the
  // explicit half hour, and +60 when daylight time is behind. A transition with no time is at
  // 02:00.
  const rule_case cases[] = {
      {"CET-1CEST,M3.5.0,M10.5.0/3",
       "bias -60 std 0 dst -60 from M3.5.0/02:00:00 to M10.5.0/03:00:00"},
      {"AEST-10AEDT,M10.1.0,M4.1.0/3",
       "bias -600 std 0 dst -60 from M10.1.0/02:00:00 to M4.1.0/03:00:00"},
      {"EST5EDT,M3.2.0/2:30:15,M11.1.0/+24",
       "bias 300 std 0 dst -60 from M3.2.0/02:30:15 to M11.1.0/24:00:00"},
      // Explicit daylight offsets: half an hour, and one behind standard time.
      {"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0",
       "bias -630 std 0 dst -30 from M10.1.0/02:00:00 to M4.1.0/02:00:00"},
      {"IST-1GMT0,M10.5.0,M3.5.0/1",
       "bias -60 std 0 dst 60 from M10.5.0/02:00:00 to M3.5.0/01:00:00"},
      {"JST-9", "bias -540 std 0 dst 0 from none to none"},
      {"UTC0", "bias 0 std 0 dst 0 from none to none"},
      {"<+03>-3", "bias -180 std 0 dst 0 from none to none"},
      {"<-0230>+2:30", "bias 150 std 0 dst 0 from none to none"},
      // Forms without a day-in-month equivalent leave the zone without
      // daylight time.
      {"AAA3BBB", "bias 180 std 0 dst 0 from none to none"},
      {"AAA3BBB,J60,J300", "bias 180 std 0 dst 0 from none to none"},
      {"AAA3BBB,M3.2.0,300/1", "bias 180 std 0 dst 0 from none to none"},
      {"<-02>2<-01>,M3.5.0/-1,M10.5.0/0", "bias 120 std 0 dst 0 from none to none"},
      {"AAA3BBB,M3.2.0/25,M11.1.0", "bias 180 std 0 dst 0 from none to none"},
      {"AAA3BBB,M13.1.0,M11.1.0", "bias 180 std 0 dst 0 from none to none"},
      {"AAA3BBB,M3.6.0,M11.1.0", "bias 180 std 0 dst 0 from none to none"},
      {"AAA3BBB,M3.1.7,M11.1.0", "bias 180 std 0 dst 0 from none to none"},
  };
  for (const auto& c : cases) {
    // The rule text is streamed after a failure so the failing case is named.
    EXPECT_EQ(describe(parse_tz_rule(c.rule)), c.expected) << c.rule;
  }
}

// Each text fails a different part of the grammar: a zone name rather than a rule, a name shorter
// than three letters or an unclosed angle bracket, an offset or time that is out of range or
// overflows, trailing characters, a missing second transition, or a wrong separator.
TEST(ParseTzRule, RejectsTextThatIsNoRule) {
  const char* const cases[] = {
      "",
      ":Europe/Warsaw",
      "Europe/Warsaw",
      "CET",
      "CET-",
      "CE-1",
      "<+3>-3",
      "<+03-3",
      "CET-25",
      "CET-1:60",
      "CET-1:30:",
      "CET-99999999999999999999",
      "CET-1 ",
      "CET-1CEST,M3.5.0",
      "CET-1CEST,M3.5.0,",
      "CET-1CEST,M3.5,M10.5.0",
      "CET-1CEST,M3.5.0,M10.5.0/3x",
      "CET-1CEST,M3.5.0,M10.5.0/1000",
      "CET-1CEST,J,M10.5.0",
      "CET-1CEST;M3.5.0,M10.5.0",
  };
  for (const char* rule : cases) {
    // Quotes make an empty or space-ended text visible in the failure message.
    EXPECT_EQ(describe(parse_tz_rule(rule)), "not a rule") << '"' << rule << '"';
  }
}

// What every description parse_tz_rule gives must hold, whatever the text:
// offsets of at most 24:59:59, and transitions either both absent or both a
// valid day-in-month rule within the day. Empty when it holds.
std::string broken_field(const time_zone_description& zone) {
  // 24 hours and 59 minutes is 1499, the most minutes an offset of at most 24:59:59 gives once its
  // seconds are dropped.
  constexpr std::int32_t max_offset = 24 * 60 + 59;
  if (zone.bias < -max_offset || zone.bias > max_offset) return "bias";
  if (zone.standard_bias != 0) return "standard bias";
  // Month 0 is the absent mark, so both transitions must agree on it.
  const bool rules = zone.daylight_date.month != 0;
  if (rules != (zone.standard_date.month != 0)) return "one transition only";
  // Without transitions the daylight bias must be 0, as in the none cases above.
  if (!rules) return zone.daylight_bias == 0 ? "" : "daylight bias without rules";
  // The daylight bias is the difference of two offsets, each within max_offset, so it may span
  // twice that range.
  if (zone.daylight_bias < -2 * max_offset || zone.daylight_bias > 2 * max_offset)
    return "daylight bias";
  for (const transition_rule& r : {zone.daylight_date, zone.standard_date}) {
    // day is the week of the month from 1 to 5 and day_of_week counts from 0, as in the M form;
    // year and milliseconds must stay 0.
    if (r.year != 0 || r.month < 1 || r.month > 12 || r.day < 1 || r.day > 5 || r.day_of_week > 6 ||
        r.minute > 59 || r.second > 59 || r.milliseconds != 0)
      return "transition " + describe_rule(r);
    // Hour 24 is allowed only as exactly 24:00:00, the time that the /+24 case gives.
    if (r.hour > 24 || (r.hour == 24 && (r.minute != 0 || r.second != 0)))
      return "transition time " + describe_rule(r);
  }
  return "";
}

TEST(ParseTzRule, GivesOnlyWellFormedDescriptionsForDamagedRules) {
  // rule ends in a negative transition time, and whole ends in 24, the latest time that is
  // accepted. whole is checked first so that the damage starts from a rule that parses.
  const std::string rule = "<+1030>-10:30<+11>-11,M10.1.0/2:00:00,M4.1.0/-167:59:59";
  const std::string whole = "<+1030>-10:30<+11>-11,M10.1.0/2:00:00,M4.1.0/24";
  ASSERT_EQ(describe(parse_tz_rule(whole)),
            "bias -630 std 0 dst -30 from M10.1.0/02:00:00 to M4.1.0/24:00:00");
  // Characters the grammar treats specially, digits, the letters of the rule forms, an embedded
  // NUL and a byte above 127.
  const char replacements[] = {'\0', '<', '>', ',', '.', '/', ':',   '-',
                               '+',  '0', '1', '9', 'M', 'J', '\xff'};
  int parsed = 0;
  int with_rules = 0;
  // Only accepted texts are counted and checked; refusals pass without a check.
  const auto check = [&](std::string_view text) {
    const auto zone = parse_tz_rule(text);
    if (!zone) return;
    ++parsed;
    if (zone->daylight_date.month != 0) ++with_rules;
    EXPECT_EQ(broken_field(*zone), "") << '"' << text << "\" gives " << describe(zone);
  };
  for (const std::string& base : {rule, whole}) {
    // at runs up to and including base.size(), so every prefix and the whole text are checked, and
    // at the end the replacement is appended instead of overwriting a character.
    for (std::size_t at = 0; at <= base.size(); ++at) {
      check(std::string_view(base).substr(0, at));
      for (char c : replacements) {
        std::string damaged = base;
        if (at == base.size()) {
          damaged += c;
        } else {
          // A '\0' stays inside the std::string, and the string_view passed on keeps its length,
          // so the parser also sees the text after it.
          damaged[at] = c;
        }
        check(damaged);
      }
    }
  }
  // The damage reaches every kind of result, not only refusals.
  EXPECT_GT(parsed, 50);
  // Without these counts the invariant checks could pass because nothing was ever accepted.
  EXPECT_GT(with_rules, 10);
}

// Sets TZ for one test and puts the old value back.
class scoped_tz {
 public:
  // The old value is copied before TZ changes, because setenv may invalidate the pointer getenv
  // returned; a null value tests an unset TZ.
  explicit scoped_tz(const char* value) {
    if (const char* old = std::getenv("TZ")) saved_ = old;
    if (value != nullptr) {
      setenv("TZ", value, 1);
    } else {
      unsetenv("TZ");
    }
  }
  // A TZ that was unset stays unset rather than becoming empty, since an empty TZ reads as UTC.
  ~scoped_tz() {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
  }
  // A copy would restore the same saved value twice.
  scoped_tz(const scoped_tz&) = delete;
  scoped_tz& operator=(const scoped_tz&) = delete;

 private:
  std::optional<std::string> saved_;
};

// The reference rule that the TZ and zone-file tests must reproduce.
constexpr const char* central_europe = "CET-1CEST,M3.5.0,M10.5.0/3";

TEST(SystemTimeZone, TakesARuleFromTz) {
  const scoped_tz tz(central_europe);
  EXPECT_EQ(describe(system_time_zone()), describe(parse_tz_rule(central_europe)));
}

// Each spelling of the zone, the name, the name after a colon and the absolute path, must give the
// rule in central_europe. The test is skipped where the zone database is not installed.
TEST(SystemTimeZone, ReadsTheFooterOfTheZoneFileTzNames) {
  const char* path = "/usr/share/zoneinfo/Europe/Warsaw";
  struct stat status;
  if (stat(path, &status) != 0) GTEST_SKIP() << path << " is not installed";
  for (const char* value : {"Europe/Warsaw", ":Europe/Warsaw", path}) {
    const scoped_tz tz(value);
    EXPECT_EQ(describe(system_time_zone()), describe(parse_tz_rule(central_europe))) << value;
  }
}

// Writes value as four bytes, most significant first, the order of TZif header counts.
void append_be32(std::string& bytes, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(value >> shift & 0xff);
}

// A TZif header for one local time type named "JST".
std::string tzif_block(char version, std::uint32_t timecnt = 0) {
  // Magic, version byte, 15 reserved bytes, then six 32-bit counts: 4 + 1 + 15 + 24 = 44 bytes,
  // the header-only length used below. The fourth count is timecnt, and the fifth and sixth give
  // one local time type and four bytes of abbreviation.
  std::string bytes = "TZif";
  bytes += version;
  bytes.append(15, '\0');
  for (std::uint32_t count : {0u, 0u, 0u, timecnt, 1u, 4u}) append_be32(bytes, count);
  return bytes;
}

std::string tzif_file(char version, const std::string& footer) {
  // One 6-byte local time type record followed by the 4 abbreviation bytes, matching the counts
  // that tzif_block writes.
  const std::string type("\0\0\x7e\x90\0\0JST\0", 10);
  // The header and data are repeated as a second block, then the footer follows. A file with
  // version byte 0 is built the same way, but its footer must not be read.
  return tzif_block(version) + type + tzif_block(version) + type + footer;
}

struct zone_file_case {
  const char* name;
  std::string bytes;
  const char* expected;
};

TEST(SystemTimeZone, ReadsOnlyWellFormedZoneFiles) {
  const std::string good = tzif_file('2', "\nJST-9\n");
  const std::string jst = describe(parse_tz_rule("JST-9"));
  // The second block starts at 44 + 10 = 54 bytes, so cutting at 70 ends inside its header. A
  // timecnt of 0xffffffff makes the first block claim far more data than the file holds.
  const zone_file_case cases[] = {
      {"v2", good, jst.c_str()},
      {"v3", tzif_file('3', "\nJST-9\n"), jst.c_str()},
      {"v1 has no footer", tzif_file('\0', "\nJST-9\n"), "not a rule"},
      {"bad magic", "TZiF" + good.substr(4), "not a rule"},
      {"no closing newline", tzif_file('2', "\nJST-9"), "not a rule"},
      {"no footer", tzif_file('2', ""), "not a rule"},
      {"empty footer", tzif_file('2', "\n\n"), "not a rule"},
      {"garbage footer", tzif_file('2', "\nEurope/Warsaw\n"), "not a rule"},
      {"header only", good.substr(0, 44), "not a rule"},
      {"cut in the second block", good.substr(0, 70), "not a rule"},
      {"counts past the end", tzif_block('2', 0xffffffffu) + good.substr(44), "not a rule"},
      {"empty", "", "not a rule"},
  };
  for (const auto& c : cases) {
    // Each case gets its own file name from its index in cases.
    const std::string path = ::testing::TempDir() + "mnemara_zone_" + std::to_string(&c - cases);
    std::ofstream(path, std::ios::binary) << c.bytes;
    const scoped_tz tz(path.c_str());
    EXPECT_EQ(describe(system_time_zone()), c.expected) << c.name;
    std::remove(path.c_str());
  }
}

// A missing zone, an endless device, a FIFO and a directory must each give no zone. The FIFO has
// no writer, so the test would hang if system_time_zone opened it for a blocking read.
TEST(SystemTimeZone, GivesNothingForUnreadableZones) {
  const std::string fifo = ::testing::TempDir() + "mnemara_zone_fifo";
  // A FIFO left over from an earlier run would make mkfifo fail.
  std::remove(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string directory = ::testing::TempDir();
  for (const char* value : {"Nowhere/Missing", "/dev/zero", fifo.c_str(), directory.c_str()}) {
    const scoped_tz tz(value);
    EXPECT_EQ(describe(system_time_zone()), "not a rule") << value;
  }
  std::remove(fifo.c_str());
}

// Both an empty TZ and a lone colon must read as UTC.
TEST(SystemTimeZone, ReadsAnEmptyTzAsUtc) {
  for (const char* value : {"", ":"}) {
    const scoped_tz tz(value);
    EXPECT_EQ(describe(system_time_zone()), describe(parse_tz_rule("UTC0"))) << '"' << value << '"';
  }
}

}  // namespace
}  // namespace mnemara::platform
