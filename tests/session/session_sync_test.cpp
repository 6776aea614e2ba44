/*
 * Tests of learning_session sync against a scripted test_peer. When the server holds another
 * database, it is imported only when the view answers yes. A malformed server address leaves the
 * previous address in use. An unreachable server is reported without asking anything. The peer's
 * script fixes what the session must send and receive, and finish reports any departure from it.
 * modes_of picks the mode byte out of each sync header, so tests can check which requests reached
 * the server and in which order.
 */
#include <string>

#include "session/learning_session.h"
#include "sync/login.h"
#include "sync/messages_wire.h"
#include "tests/session/recording_view.h"
#include "tests/support/bin_builder.h"
#include "tests/support/database_fixture.h"
#include "tests/sync/test_peer.h"

namespace mnemara {
namespace {

using namespace std::string_literals;
using testing::bin_builder;
using testing::command_and_header;
using testing::first_mode_at;
using testing::recording_view;
using testing::server_state;
using testing::test_peer;

// The modes of every sync header a connection received.
std::string modes_of(const std::string& received) {
  // Starts at first_mode_at and steps by command_and_header, taking one byte per header, so the
  // result has one character per request.
  std::string modes;
  for (std::size_t at = first_mode_at; at < received.size(); at += command_and_header)
    modes += received[at];
  return modes;
}

class session_sync_test : public testing::database_fixture {
 protected:
  // A changed database started 2001-09-09, and a server that holds another
  // one, started 2008-01-10.
  void start_peer_with_another_database(test_peer& peer, bool second_run) {
    // The local header's start value differs from the one the server_state reports, which is what
    // makes the server's database another one.
    dir.write("elements.bin", bin_builder().header(1000000000, 1).category(0, "root").bytes());
    // The session reads a 4-byte greeting, then sends a login of login_message_size and a header,
    // and gets "OK 200" followed by the server state.
    peer.accept()
        .send("\x01\x02\x03\x04"s)
        .receive(login_message_size)
        .receive(command_and_header)
        .send("OK 200" + server_state(1200000000, 1200000500));
    // Asked for its state first, then the import itself.
    peer.receive(command_and_header).send(server_state(1200000000, 1200000500));
    // The second run finds no database on the server after all.
    if (second_run) peer.receive(command_and_header).send(server_state(1200000000, 0));
    peer.receive_until_closed().start();
  }
};

TEST_F(session_sync_test, AnotherDatabaseIsReplacedOnlyWhenTheViewAnswersYes) {
  struct case_t {
    bool answer;
    text_language language;
    const char* shown;
    std::string modes;
    int result;
    std::string question;
  };
  // The dates as each language writes them; Enter keeps both databases.
  const case_t cases[] = {
      {true, text_language::english, "No database on server.", "\x04\x01\x03", SYNC_NO_SERVER_DB,
       "Another Database|Server contains another database.\n"
       "Date of starting database that is on server: 10 January 2008, 22:20\n"
       "Date of starting local database: 9 September 2001, 03:46\n\n"
       "Overwrite local database with the database from server?"},
      {false, text_language::english, "Import cancelled.", "\x04\x01", -1200000000, {}},
      {false, text_language::polish, "Import anulowany.", "\x04\x01", -1200000000,
       "Inna baza nauki|Na serwerze jest inna baza nauki.\n"
       "Data powstania bazy, która znajduje się na serwerze: 10 stycznia 2008, 22:20\n"
       "Data stworzenia bazy lokalnej: 9 września 2001, 03:46\n\n"
       "Czy zaimportować bazę z serwera nadpisując bazę lokalną?"},
  };
  // On yes the import goes ahead, a third request is made and the server reports no database; on
  // no the import stops, and the result is the negative of the server's start value.
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.shown);
    test_peer peer;
    start_peer_with_another_database(peer, c.answer);
    // The view is built with the answer it gives to the question.
    recording_view view(c.answer);
    learning_session session(view, c.language);
    ASSERT_TRUE(session.use_sync_server(peer.address()));
    session.use_sync_account("learner", "Pa55wordXyz");
    // The test only needs a usable directory; elements.bin was written just before.
    ASSERT_NE(session.open(dir.path(), prediction_engine::start), open_result::not_accessible);
    const sync_outcome outcome = session.run_sync(sync_command::import_database, SYNC_IMPORT);
    EXPECT_EQ(session.close(), close_result::closed);
    // finish returns an empty string when the peer's script ran exactly as written.
    ASSERT_EQ(peer.finish(), "");

    EXPECT_EQ(outcome.result, c.result);
    EXPECT_TRUE(outcome.reported);
    EXPECT_EQ(view.shown, std::vector<std::string>{c.shown});
    // Exactly one question is asked in every case, with Enter meaning no; the English no case
    // leaves its question text uncompared.
    ASSERT_EQ(view.questions.size(), 1u);
    if (!c.question.empty()) {
      EXPECT_EQ(view.questions[0], c.question);
    }
    EXPECT_EQ(view.enter_says_no, std::vector<bool>{true});
    // received()[0] holds the bytes of the first connection, whose header modes must match the
    // case.
    EXPECT_EQ(modes_of(peer.received()[0]), c.modes);
  }
}

TEST_F(session_sync_test, AMalformedServerAddressKeepsTheOneInUse) {
  test_peer peer;
  peer.accept()
      .send("\x01\x02\x03\x04"s)
      .receive(login_message_size)
      .receive(command_and_header)
      .send("OK 200\x66")
      .receive_until_closed()
      .start();
  recording_view view;
  learning_session session(view, text_language::english);
  ASSERT_TRUE(session.use_sync_server(peer.address()));
  // An address ending in a colon with no port is refused, so the autosync below still reaches the
  // peer and gets SYNC_ALREADY_SYNCED.
  EXPECT_FALSE(session.use_sync_server("second.example.org:"));
  session.use_sync_account("learner", "Pa55wordXyz");
  ASSERT_NE(session.open(dir.path(), prediction_engine::start), open_result::not_accessible);
  EXPECT_EQ(session.run_sync(sync_command::autosync, SYNC_AUTO).result, SYNC_ALREADY_SYNCED);
  EXPECT_EQ(session.close(), close_result::closed);
  EXPECT_EQ(peer.finish(), "");
}

TEST_F(session_sync_test, AnUnreachableServerIsReportedWithoutAQuestion) {
  // A test_peer is built and destroyed only to obtain an address on which nothing listens any
  // more.
  std::string closed_port;
  {
    const test_peer gone;
    closed_port = gone.address();
  }
  recording_view quiet;
  learning_session again(quiet, text_language::english);
  ASSERT_TRUE(again.use_sync_server(closed_port));
  ASSERT_NE(again.open(dir.path(), prediction_engine::start), open_result::not_accessible);
  // The export fails to connect, so the only output is a single message and no question.
  const sync_outcome unreachable = again.run_sync(sync_command::export_database, SYNC_EXPORT);
  EXPECT_EQ(again.close(), close_result::closed);
  EXPECT_EQ(unreachable.result, SYNC_ERR_CONNECT);
  EXPECT_TRUE(quiet.questions.empty());
  EXPECT_EQ(quiet.shown, std::vector<std::string>{"Connection problem, cannot export database."});
}

}  // namespace
}  // namespace mnemara
