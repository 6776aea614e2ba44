#include "server/server_log.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "server/log_key.h"
#include "server/prelogin_log.h"
#include "tests/support/temp_dir.h"

namespace mnemara::server {
namespace {

TEST(server_log, NamesFromTheWireCannotForgeOrReorderALogLine) {
  struct escape_case {
    std::string bytes;
    std::string shown;
  };
  for (const escape_case& c : {
           escape_case{"alice", "alice"},
           escape_case{"\xc5\xbc\xc3\xb3\xc5\x82w", "\xc5\xbc\xc3\xb3\xc5\x82w"},  // kept UTF-8
           escape_case{"a\nb\r\\", "a\\x0ab\\x0d\\x5c"},
           escape_case{"x\xe2\x80\xaegnp.exe",
                       "x\\xe2\\x80\\xaegnp.exe"},  // right-to-left override
           escape_case{"\xe2\x81\xa6i\xe2\x80\x8f",
                       "\\xe2\\x81\\xa6i\\xe2\\x80\\x8f"},  // isolate, mark
           escape_case{"\xc2\x9b"
                       "31m",
                       "\\xc2\\x9b31m"},                    // C1 control sequence introducer
           escape_case{"\xe2\x80\xa8", "\\xe2\\x80\\xa8"},  // line separator
           escape_case{"al\xe2\x80\x8bice", "al\\xe2\\x80\\x8bice"},  // zero-width space
           escape_case{"\xef\xbb\xbf"
                       "alice",
                       "\\xef\\xbb\\xbf"
                       "alice"},  // byte-order mark
           escape_case{"\xff\xc0\xaf\xed\xa0\x80", "\\xff\\xc0\\xaf\\xed\\xa0\\x80"},  // not UTF-8
           escape_case{"\xe2\x82", "\\xe2\\x82"},                                      // cut short
           escape_case{std::string(120, 'n'), std::string(100, 'n') + "..."},
       }) {
    EXPECT_EQ(printable(c.bytes), c.shown);
  }
}

TEST(server_log, ANameThatDidNotLogInShowsOnlyItsLengthAndAHashKeyedWithTheServersKey) {
  set_log_key("first server");
  const std::string shown = name_summary("hunter2");
  EXPECT_EQ(shown.find("hunter2"), std::string::npos);
  EXPECT_EQ(shown.rfind("a name of 7 bytes (hash ", 0), 0u) << shown;
  EXPECT_EQ(shown, name_summary("hunter2"));
  EXPECT_NE(shown, name_summary("hunter3"));
  set_log_key("another server");
  EXPECT_NE(shown, name_summary("hunter2")) << "the hash is not keyed";
  set_log_key({});
}

TEST(server_log, AMessageWithLineBreaksStaysOneLine) {
  std::string log;
  set_server_log_sink([&log](std::string_view line) { log += line; });
  server_log("storage failed: %s", "ERROR:  no\nLINE 1: SELECT\r\n        ^");
  set_server_log_sink({});
  EXPECT_EQ(log, "storage failed: ERROR:  no\\x0aLINE 1: SELECT\\x0d\\x0a        ^\n");
}

TEST(log_key, IsMadeOwnerOnlyAtTheFirstStartAndKeptAfterwards) {
  const mnemara::testing::temp_dir dir;
  const std::string path = dir.file("state/log-key");
  const std::string key = load_or_create_log_key(path);
  EXPECT_EQ(key.size(), 32u);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(load_or_create_log_key(path), key);
  EXPECT_NE(load_or_create_log_key(dir.file("other-key")), key);
}

TEST(prelogin_log, ConnectionsWithoutALoginAreSummedPerAddressOncePerMinute) {
  std::string log;
  set_server_log_sink([&log](std::string_view line) { log += line; });
  prelogin_log summary;
  const auto start = prelogin_log::clock::time_point{} + std::chrono::hours(1);
  for (int i = 0; i < 500; ++i) {
    summary.note("127.0.0.2", prelogin_end::silent, start + std::chrono::milliseconds(i));
    summary.note("127.0.0.3", i % 2 ? prelogin_end::refused : prelogin_end::malformed,
                 start + std::chrono::milliseconds(i));
  }
  summary.flush(start + std::chrono::seconds(59));
  EXPECT_EQ(log, "");
  summary.note("127.0.0.2", prelogin_end::turned_away, start + std::chrono::seconds(61));
  set_server_log_sink({});
  EXPECT_EQ(
      log,
      "127.0.0.2: 500 connections ended before a login in the last minute (0 refused, 500 "
      "without a login in time, 0 broke the protocol, 0 turned away after failed logins)\n"
      "127.0.0.3: 500 connections ended before a login in the last minute (250 refused, 0 "
      "without a login in time, 250 broke the protocol, 0 turned away after failed logins)\n");
}

// Connections from many addresses: the ten busiest a line each, the rest
// one line together.
TEST(prelogin_log, ManyAddressesMakeElevenLinesAtMost) {
  std::string log;
  set_server_log_sink([&log](std::string_view line) { log += line; });
  prelogin_log summary;
  const auto start = prelogin_log::clock::time_point{} + std::chrono::hours(1);
  for (int a = 0; a < 2000; ++a)
    for (int i = 0; i < (a < 10 ? 3 : 1); ++i)
      summary.note("10.0." + std::to_string(a / 256) + "." + std::to_string(a % 256),
                   prelogin_end::silent, start);
  summary.flush(start + std::chrono::seconds(61));
  set_server_log_sink({});
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 11) << log.substr(0, 2000);
  EXPECT_NE(log.find("10.0.0.9: 3 connections"), std::string::npos);
  EXPECT_NE(log.find("1990 other addresses: 1990 connections ended before a login"),
            std::string::npos)
      << log;
}

}  // namespace
}  // namespace mnemara::server
