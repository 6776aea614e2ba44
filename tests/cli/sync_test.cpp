/*
 * Runs the tool's sync command against test_peer, a scripted server on a local port, and checks
 * the printed messages, exit codes, login bytes and the sync modes the device sends. Each script
 * is built before the run: accept, send a challenge, receive the login and then the command byte
 * with its sync header, then answer. An empty string from finish() means the device followed the
 * script to its end. The key comes from MNEMARA_SYNC_KEY or from the settings file, and runs are
 * checked not to echo it. One test drives learning_session directly so its login can be compared
 * with the tool's.
 */
#include <filesystem>
#include <functional>
#include <string>

#include "session/learning_session.h"
#include "settings/settings.h"
#include "sync/login.h"
#include "sync/messages_wire.h"
#include "tests/cli/cli_fixture.h"
#include "tests/session/recording_view.h"
#include "tests/support/bin_builder.h"
#include "tests/sync/test_peer.h"

namespace mnemara {
namespace {

using namespace std::string_literals;
using testing::bin_builder;
using testing::command_and_header;
using testing::first_mode_at;
using testing::run_result;
using testing::server_state;
using testing::test_peer;

// Sent as the login challenge; the expected digest below is computed from the same four bytes.
const std::string challenge = "\x01\x02\x03\x04"s;
const std::string key = "Pa55wordXyz";
// The server's side up to the device's command byte and sync header.
test_peer& until_header(test_peer& peer) {
  // This only adds steps to the peer's script; callers append the rest and then call start().
  return peer.accept().send(challenge).receive(login_message_size).receive(command_and_header);
}

class sync_test : public testing::cli_fixture {
 protected:
  // Standard input is no terminal, so nothing waits for an answer.
  run_result sync(const std::string& command, const std::string& server,
                  const std::string& environment = "", const std::string& data = "") {
    // An empty data argument falls back to the fixture directory. TZ=UTC0 fixes the zone for any
    // dates in messages, and HOME points into the test directory so the run never sees the real
    // one.
    return run("sync " + command + " --data " + (data.empty() ? dir.path() : data) + " --server " +
                   server + " --account learner </dev/null",
               "TZ=UTC0 HOME=" + dir.path() + " MNEMARA_SYNC_KEY=" + key + " " + environment);
  }

  // A database that was changed (its file has a date), started 2001-09-09.
  void write_changed_database() const {
    // Only a header and a root category record, with no elements.
    dir.write("elements.bin", bin_builder().header(1000000000, 1).category(0, "root").bytes());
  }
};

void expect_key_kept_secret(const run_result& result) {
  EXPECT_EQ(result.out.find(key), std::string::npos);
  EXPECT_EQ(result.err.find(key), std::string::npos);
}

TEST_F(sync_test, ReportsTheResultAndLogsInWithTheKeyFromTheEnvironment) {
  struct case_t {
    const char* name;
    const char* command;
    std::string answer;  // after the sync header
    const char* environment;
    const char* message;
    int exit_code;
  };
  // Each case gets its own directory and its own peer, and the answer is whatever the server sends
  // after the sync header; a refusal must exit 1.
  const case_t cases[] = {
      {"refused", "auto", "ER 401", "",
       "Authorization failed: the server did not accept the account name or key, database was "
       "not synchronized.\n",
       1},
      {"synced", "auto", "OK 200\x66", "", "Database is already synced.\n", 0},
      {"Polish", "auto", "OK 200\x66", "LANG=pl_PL.UTF-8",
       "Baza nauki już jest zsynchronizowana.\n", 0},
      // A database never changed has nothing to export.
      {"unchanged", "export", "OK 200" + server_state(1200000000, 0), "", "No database locally.\n",
       1},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    // Each in a new database: a sync saves the one it had.
    const std::string data = dir.path() + c.name + "/";
    std::filesystem::create_directory(data);
    test_peer peer;
    until_header(peer).send(c.answer).receive_until_closed().start();
    const run_result result = sync(c.command, peer.address(), c.environment, data);
    // An empty result means the device took every step the script expected and nothing more.
    ASSERT_EQ(peer.finish(), "");
    EXPECT_EQ(result.out, c.message) << result.err;
    EXPECT_EQ(result.exit_code, c.exit_code);
    expect_key_kept_secret(result);
    EXPECT_FALSE(std::filesystem::exists(data + "lockfile"));

    const std::string& login = peer.received()[0];
    // The login is one byte followed by the account name, padded with NULs across the field from
    // offset 1; the 16-byte digest starts at offset 65.
    EXPECT_EQ(login.substr(1, 8), "learner"s + '\0');
    md5_digest digest{};
    // login_digest must succeed, and the peer's challenge and the environment key give the
    // expected value.
    ASSERT_TRUE(login_digest({1, 2, 3, 4}, key, digest));
    EXPECT_EQ(login.substr(65, 16), std::string(digest.begin(), digest.end()));
  }
}

TEST_F(sync_test, AnotherDatabaseOnTheServerIsReplacedOnlyWhenTheUserAgrees) {
  const std::string another = "OK 200" + server_state(1200000000, 1200000500);
  struct case_t {
    const char* options;
    std::function<void(test_peer&)> rest_of_script;
    std::string out;
    std::string modes;  // of the sync headers received
    int exit_code;
  };
  // With --yes the device goes on to a third request, sending modes 4, 1 and 3; without it the
  // import stops after two requests and is cancelled.
  const case_t cases[] = {
      // The second run replaces the local database: the server has none, after all.
      {"--yes",
       [](test_peer& peer) { peer.receive(command_and_header).send(server_state(1200000000, 0)); },
       "No database on server.\n", "\x04\x01\x03", 1},
      {"", [](test_peer&) {}, "Import cancelled.\n", "\x04\x01", 1},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.options);
    write_changed_database();
    test_peer peer;
    // The state first, asked without a database (mode 4, never changed):
    // another database is left to the import's own question.
    until_header(peer).send(another);
    peer.receive(command_and_header).send(server_state(1200000000, 1200000500));
    c.rest_of_script(peer);
    peer.receive_until_closed().start();
    const run_result result = sync("import "s + c.options, peer.address());
    ASSERT_EQ(peer.finish(), "");
    EXPECT_EQ(result.out, c.out) << result.err;
    EXPECT_EQ(result.exit_code, c.exit_code);

    // The first received chunk holds the login followed by every header the device sent.
    const std::string& received = peer.received()[0];
    std::string modes;
    // Each request takes command_and_header bytes and its mode sits first_mode_at bytes in, so
    // stepping by the block size collects one mode per request.
    for (std::size_t at = first_mode_at; at < received.size(); at += command_and_header)
      modes += received[at];
    EXPECT_EQ(modes, c.modes);
  }
  // Unanswered, the question still shows what would have been replaced.
  test_peer peer;
  until_header(peer).send(another);
  peer.receive(command_and_header).send(server_state(1200000000, 1200000500));
  peer.receive_until_closed().start();
  // Standard input is /dev/null, so the overwrite question cannot be answered and export is
  // cancelled; the question still goes to standard error.
  const run_result result = sync("export", peer.address());
  ASSERT_EQ(peer.finish(), "");
  EXPECT_EQ(result.out, "Export cancelled.\n");
  EXPECT_NE(result.err.find("Another Database\nServer contains another database.\n"
                            "Date of starting database that is on server: 10 January 2008, 21:20\n"
                            "Date of starting local database: 9 September 2001, 01:46\n\n"
                            "Overwrite remote database with the local database?"),
            std::string::npos)
      << result.err;
}

TEST_F(sync_test, TakesDataServerAccountAndKeyFromTheSettings) {
  test_peer peer;
  // A single answer: the run must end after the first header, and the check below expects exactly
  // one received chunk.
  until_header(peer).send("OK 200\x66").start();
  std::filesystem::create_directories(dir.file("config/Mnemara"));
  dir.write("config/Mnemara/Mnemara.conf", "[General]\npathtodatadir=" + dir.file("data/") +
                                               "\nregname=settings-user\nregkey=" + key +
                                               "\nsyncserver=" + peer.address() + "\n");
  std::filesystem::create_directories(dir.file("data"));
  const run_result result =
      run("sync auto </dev/null", "TZ=UTC0 XDG_CONFIG_HOME=" + dir.file("config"));
  EXPECT_EQ(peer.finish(), "") << result.err;
  EXPECT_EQ(result.out, "Database is already synced.\n") << result.err;
  ASSERT_EQ(peer.received().size(), 1u);
  // The account sent is regname from the settings, padded with its terminating NUL.
  EXPECT_EQ(peer.received()[0].substr(1, 14), "settings-user"s + '\0');
  // The data directory also came from the settings, and the sync saved a database there.
  EXPECT_TRUE(dir.exists("data/elements.bin"));
  // Another account on the command line does not get the settings' key.
  const run_result other =
      run("sync auto --account someone-else </dev/null", "XDG_CONFIG_HOME=" + dir.file("config"));
  EXPECT_EQ(other.exit_code, 1);
  EXPECT_NE(other.err.find("MNEMARA_SYNC_KEY"), std::string::npos) << other.err;
}

// The window hands the account of its settings record to the session; the
// tool reads it through the sync settings. Both must send the same bytes.
TEST_F(sync_test, ALongAccountLogsInWithTheSameBytesFromTheWindowAndTheTool) {
  struct case_t {
    std::string name;
    std::string key;
    // How many bytes of the name survive in the login's 64-byte name field.
    std::size_t name_bytes_sent;
  };
  // Each fits the settings file's limit in characters but not the login's in
  // bytes: the cut falls inside the last character.
  const case_t cases[] = {
      {std::string(62, 'n') + "\u015b", std::string(14, 'k') + "\u015b", 62},
      {std::string(61, 'n') + "\u20ac", std::string(13, 'k') + "\u20ac", 61},
      {std::string(60, 'n') + "\U0001F600", std::string(12, 'k') + "\U0001F600", 60},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name_bytes_sent);
    // A fresh data directory per case, so the tool and the session each start from no database.
    std::filesystem::remove_all(dir.file("data"));
    std::filesystem::create_directories(dir.file("data"));
    const std::string config = dir.file("config/Mnemara/Mnemara.conf");
    auto write_settings = [&](const std::string& server) {
      std::filesystem::create_directories(dir.file("config/Mnemara"));
      dir.write("config/Mnemara/Mnemara.conf", "[General]\npathtodatadir=" + dir.file("data/") +
                                                   "\nregname=" + c.name + "\nregkey=" + c.key +
                                                   "\nsyncserver=" + server + "\n");
    };

    test_peer tool_peer;
    until_header(tool_peer).send("OK 200\x66").start();
    write_settings(tool_peer.address());
    const run_result result =
        run("sync auto </dev/null", "TZ=UTC0 XDG_CONFIG_HOME=" + dir.file("config"));
    ASSERT_EQ(tool_peer.finish(), "") << result.err;

    test_peer window_peer;
    until_header(window_peer).send("OK 200\x66").start();
    write_settings(window_peer.address());
    // This path loads the settings through the settings module and hands them to learning_session,
    // instead of letting the sync command read them.
    const settings s = load_settings(config);
    testing::recording_view view;
    learning_session session(view, text_language::english);
    ASSERT_TRUE(session.use_sync_server(s.syncserver));
    session.use_sync_account(s.regname, s.regkey);
    // Any result other than not_accessible lets the sync go ahead, including a database that is
    // new.
    ASSERT_NE(session.open(s.pathtodatadir, prediction_engine::start), open_result::not_accessible);
    session.run_sync(sync_command::autosync, SYNC_AUTO);
    EXPECT_EQ(session.close(), close_result::closed);
    ASSERT_EQ(window_peer.finish(), "");

    const std::string tool_login = tool_peer.received()[0].substr(0, login_message_size);
    const std::string window_login = window_peer.received()[0].substr(0, login_message_size);
    EXPECT_EQ(tool_login.substr(1, 64),
              c.name.substr(0, c.name_bytes_sent) + std::string(64 - c.name_bytes_sent, '\0'));
    // The whole login must match, digest included, not just the name field.
    EXPECT_EQ(window_login, tool_login);
  }
}

TEST_F(sync_test, NoServerToReach) {
  std::string closed_port;
  {
    // The peer's port is released when it leaves this scope, leaving an address where nothing
    // listens.
    const test_peer gone;
    closed_port = gone.address();
  }
  const run_result result = sync("auto", closed_port);
  EXPECT_EQ(result.out, "Connection problem, cannot sync database.\n") << result.err;
  EXPECT_EQ(result.exit_code, 1);
}

TEST_F(sync_test, WithoutAKeyNothingIsOpened) {
  const run_result result =
      run("sync auto --data " + dir.path() + " --account learner </dev/null", "HOME=" + dir.path());
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("MNEMARA_SYNC_KEY"), std::string::npos) << result.err;
  // The missing key must stop the run before the data directory is opened, so no elements.bin is
  // created.
  EXPECT_FALSE(dir.exists("elements.bin"));
}

TEST_F(sync_test, UsageErrorsExitTwo) {
  const std::string data = " --data " + dir.path();
  // In order: no subcommand, an unknown subcommand, port 0, a key on the command line, no account,
  // and --account with no value. Each must exit 2, print nothing to standard output and never echo
  // the key.
  const std::string cases[] = {
      "sync",
      "sync sideways --account learner" + data,
      "sync auto --account learner --server host:0" + data,
      "sync auto --account learner --key " + key + data,
      "sync auto" + data,
      "sync auto --account",
  };
  for (const std::string& args : cases) {
    const run_result result =
        run(args + " </dev/null", "HOME=" + dir.path() + " MNEMARA_SYNC_KEY=" + key);
    EXPECT_EQ(result.exit_code, 2) << args;
    EXPECT_EQ(result.out, "") << args;
    expect_key_kept_secret(result);
  }
  EXPECT_FALSE(dir.exists("elements.bin"));
}

}  // namespace
}  // namespace mnemara
