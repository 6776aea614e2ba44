#include "server/server_log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "server/prelogin_log.h"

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
           escape_case{"\xff\xc0\xaf\xed\xa0\x80", "\\xff\\xc0\\xaf\\xed\\xa0\\x80"},  // not UTF-8
           escape_case{"\xe2\x82", "\\xe2\\x82"},                                      // cut short
           escape_case{std::string(120, 'n'), std::string(100, 'n') + "..."},
       }) {
    EXPECT_EQ(printable(c.bytes), c.shown);
  }
}

TEST(server_log, ANameThatDidNotLogInShowsOnlyItsLengthAndAShortHash) {
  const std::string shown = name_summary("hunter2");
  EXPECT_EQ(shown.find("hunter2"), std::string::npos);
  EXPECT_EQ(shown.rfind("a name of 7 bytes (hash ", 0), 0u) << shown;
  EXPECT_EQ(shown, name_summary("hunter2"));
  EXPECT_NE(shown, name_summary("hunter3"));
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

}  // namespace
}  // namespace mnemara::server
