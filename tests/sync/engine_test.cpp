/*
 * Runs the sync engine end to end against test_peer, a scripted server on a local socket. Each
 * test scripts the server's half of the conversation (challenge, login verdict, decision byte,
 * server state, compressed streams), calls netsync_run or netsync_server_state, and compares a
 * snapshot of the global database, queue, categories, first network weight and case count before
 * and after. The fixture seeds the device with two elements and one queued entry. peer.finish()
 * must come back empty, meaning the engine played the whole script.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "core/category_tree.h"
#include "core/database.h"
#include "core/queue.h"
#include "core/removal_generation.h"
#include "predict/case_store.h"
#include "predict/network.h"
#include "predict/prediction.h"
#include "sync/server_address.h"
#include "sync/staging.h"
#include "sync/sync_engine.h"
#include "tests/sync/stream_bytes.h"
#include "tests/sync/sync_fixture.h"
#include "tests/sync/test_peer.h"
#include "tests/sync/wire_text.h"

namespace mnemara {
namespace {

using namespace std::string_literals;
using testing::category_record;
using testing::le16;
using testing::le32;
using testing::long_text;
using testing::read_le32;
using testing::test_peer;

// The peer sends the challenge first, then reads login_size bytes of login and
// command_and_header_size bytes of command, so offsets into the device's wire start after these
// sizes.
const std::string challenge = "\x01\x02\x03\x04"s;
constexpr std::size_t login_size = 89;
constexpr std::size_t command_and_header_size = 15;
// device_start is this device's start time; other_start marks a different database on the server,
// and the tests expect a refusal of it to return minus its value.
constexpr std::uint32_t device_start = 1'000'000;
constexpr std::uint32_t other_start = 2'000'000;

// zlib's CRC-32, with which the commands below name a queued entry by its two texts.
std::uint32_t crc(const std::string& s) {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

// One whole zlib stream of the content, sent as a single chunk.
std::string compressed(const std::string& content) {
  return testing::chunk(testing::zlib_stream(content));
}

// The state the server sends: start time, last-modified time and clock offset, each little-endian,
// in the order netsync_server_state reports them.
std::string server_state(std::uint32_t start, std::uint32_t last_modified,
                         std::uint32_t offset = 0) {
  return le32(start) + le32(last_modified) + le32(offset);
}

// The day passed here becomes the element's tm_t_rpt, as snapshot strings such as "9@4" show.
std::string element_command(std::uint32_t id, const std::string& q, const std::string& a,
                            std::uint16_t day) {
  return "\x01"s + long_text(q) + long_text(a) + le32(id) + le16(day) + le16(0) + le16(0) +
         le16(3) + le16(3) + le16(5) + le16(2) + le16(4) + le32(0) + le32(0);
}

// 160 copies of one float, 640 bytes: the weight block a download carries after its commands and
// an upload sends last.
std::string weights_of(float w) {
  std::string bytes;
  for (int i = 0; i < 160; ++i) bytes += le32(std::bit_cast<std::uint32_t>(w));
  return bytes;
}

// A byte count, then a zlib stream of the raw ann_case records; no cases sends just a zero count.
std::string user_cases_of(const std::vector<ann_case>& cases) {
  if (cases.empty()) return le32(0);
  const std::string stream = testing::zlib_stream(
      std::string(reinterpret_cast<const char*>(cases.data()), cases.size() * sizeof(ann_case)));
  return le32(static_cast<std::uint32_t>(stream.size())) + stream;
}

// A download: commands, weights of 0.25, two user cases.
std::string download_of(const std::string& commands) {
  return compressed(commands) + weights_of(0.25f) +
         user_cases_of({{0.1f, 0.2f, 0.3f, 0.4f, 0.5f}, {0.5f, 0.4f, 0.3f, 0.2f, 0.1f}});
}

// The content of the chunk stream that starts at `at`; `at` moves past it.
std::string next_stream(const std::string& wire, std::size_t& at) {
  // Adds chunks one at a time until the gathered bytes inflate whole; inflate_all answers
  // "<broken>" until then. Sizes are two bytes, low first, so 0x10 0x01 means 272. If the wire
  // runs out first, the result stays "<broken>".
  std::string stream;
  std::string content = "<broken>";
  while (at + 2 <= wire.size()) {
    const std::size_t size =
        static_cast<unsigned char>(wire[at]) | static_cast<unsigned char>(wire[at + 1]) << 8;
    stream += wire.substr(at + 2, size);
    at += 2 + size;
    content = testing::inflate_all(stream);
    if (content != "<broken>") break;
  }
  return content;
}

// The scripted halves of a conversation, as the server plays them.
void log_in(test_peer& peer, const std::string& verdict = "OK 200") {
  // The tests expect "ER 401" to end the run with SYNC_ERR_AUTH and "OK 201" with SYNC_ERR_BROKEN.
  peer.accept().send(challenge).receive(login_size).receive(command_and_header_size).send(verdict);
}
void decide(test_peer& peer, unsigned char decision) {
  // Takes one chunk stream from the device, then answers with one decision byte.
  peer.receive_stream().send(std::string(1, static_cast<char>(decision)));
}

// What the device holds, in a form that compares whole.
struct snapshot {
  std::vector<std::string> elements;  // id, day and texts
  std::vector<std::string> queue;
  std::vector<std::string> categories;
  std::uint32_t time_of_start = 0;
  float first_weight = 0;
  std::uint32_t cases = 0;
  // Defaulted equality compares every field, so one EXPECT_EQ catches any change at all.
  bool operator==(const snapshot&) const = default;
};

// gtest finds this by argument-dependent lookup and uses it to print snapshots in failure
// messages.
void PrintTo(const snapshot& s, std::ostream* os) {
  for (const auto& e : s.elements) *os << e << "; ";
  for (const auto& q : s.queue) *os << "queue " << q << "; ";
  for (const auto& c : s.categories) *os << "category " << c << "; ";
  *os << "start " << s.time_of_start << ", weight " << s.first_weight << ", cases " << s.cases;
}

snapshot take_snapshot() {
  snapshot s;
  // Each element reads as id@tm_t_rpt q/a cCategory, so order, texts and category all count in a
  // comparison.
  for (element* e = db.element_list; e; e = e->next)
    s.elements.push_back(std::to_string(e->id) + "@" + std::to_string(e->tm_t_rpt) + " " +
                         std::string(e->q.view()) + "/" + std::string(e->a.view()) + " c" +
                         std::to_string(e->ctgr));
  for (queue_entry* q = db.queue_list; q; q = q->next)
    s.queue.push_back(std::string(q->q.view()) + "/" + std::string(q->a.view()));
  for (const auto& c : db.category_table) s.categories.push_back(c->name);
  s.time_of_start = db.time_of_start;
  s.first_weight = ann_weights[0];
  s.cases = case_count();
  return s;
}

void server_state_probe(const sync_request& request, test_peer& peer, std::uint32_t start,
                        std::uint32_t modified, std::uint32_t offset) {
  mnemara::server_state seen;
  // Only the state is asked for; the peer's address in the message tells which probe failed.
  EXPECT_EQ(netsync_server_state(request, seen), SYNC_NO_LOCAL_DB) << peer.address();
  EXPECT_EQ(seen.time_of_start, start);
  EXPECT_EQ(seen.last_modified, modified);
  EXPECT_EQ(seen.clock_offset, offset);
}

class sync_engine_test : public testing::sync_fixture {
 protected:
  sync_engine_test() {
    lu_nn_init();
    // Tests compare against this: start device_start, last modified 50 later, elements with ids 1
    // and 2, and one queued entry.
    db.time_of_start = device_start;
    db.last_modified = device_start + 50;
    add_element(3, 0, "three")->id = 1;
    add_element(5, 0, "five")->id = 2;
    queue_append(new_entry("new", "entry"));
  }
  ~sync_engine_test() override { shutdown_ann(0); }

  // False for a malformed address.
  bool use_server(const std::string& address) {
    const std::optional<server_address> parsed = parse_server_address(address);
    // A failed parse leaves the previous server in the request.
    if (parsed) request.server = *parsed;
    return parsed.has_value();
  }

  sync_request request{.account = {"learner", "secret"}, .server = {}, .wait = {}};

  static queue_entry* new_entry(const std::string& q, const std::string& a) {
    auto* entry = new queue_entry{};
    entry->q = q;
    entry->a = a;
    return entry;
  }

  // Runs one sync command against the peer's script.
  int run(test_peer& peer, int mode) {
    // The peer must be serving before its address is handed to the engine.
    peer.start();
    EXPECT_TRUE(use_server(peer.address()));
    const int result = netsync_run(request, mode, sync_upload_tag);
    EXPECT_EQ(peer.finish(), "") << log_text();
    return result;
  }
};

TEST_F(sync_engine_test, EveryEarlyEndHasItsResult) {
  struct case_t {
    const char* name;
    int mode;
    std::uint32_t device_last_modified;
    std::function<void(test_peer&)> script;
    int result;
  };
  // A negative decision skips that step, for the import and export modes, which go from login
  // straight to the server state.
  const auto state_after_login = [](int decision, std::string state) {
    return [decision, state](test_peer& peer) {
      log_in(peer);
      if (decision >= 0) decide(peer, static_cast<unsigned char>(decision));
      peer.send(state);
    };
  };
  // Decisions 101 to 103 each end the run with their own result, and a server last-modified of 0
  // gives SYNC_NO_SERVER_DB. A plain export meets the other-database check first, unless the
  // server is empty. An overwriting export from a device whose last_modified is 0 ends
  // SYNC_NO_LOCAL_DB even against another database.
  const case_t cases[] = {
      {"refused login", SYNC_AUTO, 1, [](test_peer& p) { log_in(p, "ER 401"); }, SYNC_ERR_AUTH},
      {"unknown verdict", SYNC_AUTO, 1, [](test_peer& p) { log_in(p, "OK 201"); }, SYNC_ERR_BROKEN},
      {"no direction", SYNC_AUTO, 1, [](test_peer& p) { log_in(p), decide(p, 101); },
       SYNC_NO_DIRECTION},
      {"in sync", SYNC_AUTO, 1, [](test_peer& p) { log_in(p), decide(p, 102); },
       SYNC_ALREADY_SYNCED},
      {"clock", SYNC_AUTO, 1, [](test_peer& p) { log_in(p), decide(p, 103); }, SYNC_CLOCK_MISSET},
      {"import, no server database", SYNC_IMPORT, 1, state_after_login(-1, server_state(7, 0)),
       SYNC_NO_SERVER_DB},
      {"decision 3, no server database", SYNC_AUTO, 1, state_after_login(3, server_state(7, 0)),
       SYNC_NO_SERVER_DB},
      {"import of another database", SYNC_IMPORT, 1,
       state_after_login(-1, server_state(other_start, 9)), -int{other_start}},
      {"decision 1 tests for another database", SYNC_AUTO, 1,
       state_after_login(1, server_state(other_start, 9)), -int{other_start}},
      {"export to another database, before the local test", SYNC_EXPORT, 0,
       state_after_login(-1, server_state(other_start, 9)), -int{other_start}},
      {"export to an empty server, never changed", SYNC_EXPORT, 0,
       state_after_login(-1, server_state(other_start, 0)), SYNC_NO_LOCAL_DB},
      {"export-overwrite, never changed", SYNC_EXPORT_OVERWRITE, 0,
       state_after_login(-1, server_state(other_start, 9)), SYNC_NO_LOCAL_DB},
  };
  const snapshot before = take_snapshot();
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the connection left by the previous case, so each script starts with a fresh login.
    net_close();
    db.last_modified = c.device_last_modified;
    test_peer peer;
    c.script(peer);
    EXPECT_EQ(run(peer, c.mode), c.result) << log_text();
    // No early end may touch the device.
    EXPECT_EQ(take_snapshot(), before);
  }
}

TEST_F(sync_engine_test, UnreachableServersEndAtOnce) {
  // The .invalid top-level domain is reserved and never resolves.
  EXPECT_TRUE(use_server("nonexistent.invalid"));
  EXPECT_EQ(netsync_run(request, SYNC_AUTO, sync_upload_tag), SYNC_ERR_DNS);

  // A port nobody listens on any more.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // Port 0 lets the system choose a free port, getsockname reads it back, and the close below
  // leaves it refusing connections.
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  ::close(listener);
  EXPECT_TRUE(use_server("127.0.0.1:" + std::to_string(ntohs(address.sin_port))));
  EXPECT_EQ(netsync_run(request, SYNC_AUTO, sync_upload_tag), SYNC_ERR_CONNECT);

  // With an empty user name the peer's script is only the accept, and the run must still end
  // SYNC_ERR_AUTH.
  request.account = {"", "secret"};
  test_peer peer;
  peer.accept();
  EXPECT_EQ(run(peer, SYNC_AUTO), SYNC_ERR_AUTH);
}

TEST_F(sync_engine_test, DownloadReplacesTheDatabaseOnlyAfterEverythingArrived) {
  const std::string table =
      "\x05"s + le16(2) + category_record("root", 0) + category_record("verbs", 0);
  // By the expected snapshot, these commands update element 1, add element 9, remove element 2,
  // queue "queued/later", remove the entry "new/entry" named by its CRCs, and replace the category
  // table.
  const std::string commands = element_command(1, "three again", "", 8) +
                               element_command(9, "nine", "answer", 4) + "\x03"s + le32(2) +
                               "\x02"s + le16(1) + long_text("queued") + long_text("later") +
                               "\x04"s + le16(0) + le32(crc("new")) + le32(crc("entry")) + table;
  test_peer peer;
  log_in(peer);
  decide(peer, 3);
  // After decision 3, a server start of other_start is taken over whole, as expected.time_of_start
  // shows.
  peer.send(server_state(other_start, other_start + 100, 40)).send(download_of(commands));
  // Read before the run; the download removes records, so the generation must rise.
  const std::uint64_t generation = removal_generation();

  EXPECT_EQ(run(peer, SYNC_AUTO), SYNC_DOWNLOADED);

  snapshot expected;
  // The update keeps the absent answer; the new element gets empty texts where absent.
  expected.elements = {"9@4 nine/answer c0", "1@8 three again/ c0"};
  expected.queue = {"queued/later"};
  expected.categories = {"root", "verbs"};
  expected.time_of_start = other_start;
  expected.first_weight = 0.25f;
  // Two user cases from the download on top of the built-in ones.
  expected.cases = builtin_case_count + 2;
  EXPECT_EQ(take_snapshot(), expected);
  EXPECT_GT(removal_generation(), generation);
  // A successful download leaves the connection logged in for reuse.
  EXPECT_TRUE(sync_conn.logged_in);
}

TEST_F(sync_engine_test, DownloadOfCommandSixAloneKeepsTheRecords) {
  const snapshot before = take_snapshot();
  const std::uint64_t generation = removal_generation();
  test_peer peer;
  log_in(peer);
  // Import skips the decision: after the state, the peer takes the device's stream and answers
  // with command 6 alone.
  peer.send(server_state(device_start, 5000, 1000)).receive_stream();
  peer.send(compressed("\x06") + weights_of(0.5f) + user_cases_of({}));

  EXPECT_EQ(run(peer, SYNC_IMPORT), SYNC_OK);

  snapshot expected = before;
  expected.first_weight = 0.5f;
  // An empty user-case block leaves only the built-in cases.
  expected.cases = builtin_case_count;
  EXPECT_EQ(take_snapshot(), expected);
  // The server's last-modified 5000 less the clock offset 1000 gives 4000.
  EXPECT_EQ(db.last_modified, 4000u);
  EXPECT_EQ(removal_generation(), generation);
}

TEST_F(sync_engine_test, UploadAnswersEachRequestThenSendsCasesTagAndWeights) {
  db.element_list->a = "answer";
  ASSERT_EQ(add_ucase_record({0.1f, 0.2f, 0.3f, 0.6f, 0.1f}), 0);
  const std::string requests = "\x01"s + le32(1) + "\x07" + "\x01"s + le32(77) + "\x06" + "\x02"s +
                               le16(0) + le32(crc("new")) + le32(crc("entry")) + "\x05\x06";
  // Decisions 4 and 42 must both lead to the same upload.
  for (const unsigned char decision : {4, 42}) {
    SCOPED_TRACE(int{decision});
    net_close();
    test_peer peer;
    log_in(peer);
    decide(peer, decision);
    peer.send(server_state(device_start, 1)).send(compressed(requests));
    // After the answer stream the peer reads the 640-byte weight block.
    peer.receive_stream().receive(640);
    const snapshot before = take_snapshot();

    EXPECT_EQ(run(peer, SYNC_AUTO), SYNC_UPLOADED);

    // An upload changes nothing on the device.
    EXPECT_EQ(take_snapshot(), before);
    const std::string& wire = peer.received()[0];
    // The device's wire runs: login, command with header, summary stream, answer stream, weights.
    std::size_t at = login_size + command_and_header_size;
    next_stream(wire, at);  // the summary
    const std::string answers = next_stream(wire, at);
    // By this layout, element 1 is answered with fixed fields and its texts, id 77, which the
    // device lacks, with two zero 16-bit values, and the queued entry with its texts and a zero; a
    // 16-bit 1 follows.
    const std::string fields = le16(3) + std::string(14, '\0') + le32(0) + le32(0);
    const std::string known = fields + long_text("three") + long_text("answer");
    const std::string unknown = le16(0) + le16(0);
    const std::string queued = long_text("new") + long_text("entry") + le16(0);
    EXPECT_EQ(answers.substr(0, known.size() + unknown.size() + queued.size() + 2),
              known + unknown + queued + le16(1));
    const ann_case sent_case = {0.1f, 0.2f, 0.3f, 0.6f, 0.1f};
    // The answer stream ends in 25 bytes: a count of 1, the one added case as five 4-byte floats,
    // and the tag byte.
    EXPECT_EQ(answers.substr(answers.size() - 25),
              le32(1) + std::string(reinterpret_cast<const char*>(&sent_case), 20) + "\x02");
    ASSERT_EQ(wire.size() - at, 640u);
    EXPECT_EQ(read_le32(wire, at), std::bit_cast<std::uint32_t>(ann_weights[0]));
  }
}

TEST_F(sync_engine_test, OpenConnectionIsReusedAndAClosedOneReplaced) {
  test_peer peer;
  log_in(peer);
  decide(peer, 102);
  // The second command on the idle connection: no login, no verdict.
  peer.receive(command_and_header_size);
  decide(peer, 102);
  std::atomic<bool> closed{false};
  // The peer then closes and sets closed, so the third run has to notice the dead socket and log
  // in again.
  peer.close().mark(closed);
  log_in(peer);
  decide(peer, 102);
  peer.start();
  ASSERT_TRUE(use_server(peer.address()));
  const std::uint64_t generation = removal_generation();

  EXPECT_EQ(netsync_run(request, SYNC_AUTO, sync_upload_tag), SYNC_ALREADY_SYNCED);
  EXPECT_EQ(netsync_run(request, SYNC_AUTO, sync_upload_tag), SYNC_ALREADY_SYNCED);
  // The close has reached this end's socket once the peer has made it.
  for (int i = 0; i < 60000 && !closed; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(netsync_run(request, SYNC_AUTO, sync_upload_tag), SYNC_ALREADY_SYNCED);

  EXPECT_EQ(peer.finish(), "") << log_text();
  // Two connections: the first carried two commands and sent the account name only in its login;
  // the second began with a new login.
  ASSERT_EQ(peer.received().size(), 2u);
  EXPECT_EQ(peer.received()[0][login_size], '\x0e');
  EXPECT_EQ(peer.received()[0].find("learner", login_size), std::string::npos);
  EXPECT_EQ(peer.received()[1].substr(0, 8), "\x01learner");
  // Only decisions 102 were played, so nothing was removed.
  EXPECT_EQ(removal_generation(), generation);
}

// The state alone: an overwriting export of a database "never changed",
// which both ends refuse right after the server state, so any server that
// keeps to the protocol answers it and nothing moves.
TEST_F(sync_engine_test, TheServerStateIsAskedWithoutChangingEitherSide) {
  test_peer peer;
  log_in(peer);
  peer.send(server_state(other_start, 1234, 7));
  // The second probe reuses the connection, so only a command with its header comes before its
  // state.
  peer.receive(command_and_header_size).send(server_state(device_start, 5678, 9));
  peer.start();
  ASSERT_TRUE(use_server(peer.address()));
  const snapshot before = take_snapshot();
  const std::uint32_t last_modified = db.last_modified;

  server_state_probe(request, peer, other_start, 1234, 7);
  server_state_probe(request, peer, device_start, 5678, 9);

  EXPECT_EQ(peer.finish(), "") << log_text();
  EXPECT_EQ(take_snapshot(), before);
  EXPECT_EQ(db.last_modified, last_modified);
  // Both probes went over one connection.
  ASSERT_EQ(peer.received().size(), 1u);
  const std::string& wire = peer.received()[0];
  // The two commands sit right after the login and right after the first command, and both must
  // carry the same overwriting export.
  for (std::size_t header : {login_size + 1, login_size + command_and_header_size + 1}) {
    EXPECT_EQ(wire[header + 1], '\x04');                   // export overwriting the server's
    EXPECT_EQ(read_le32(wire, header + 2), device_start);  // the real start
    EXPECT_EQ(read_le32(wire, header + 6), 0u);            // never changed
  }
}

TEST_F(sync_engine_test, BrokenTransferIsRetriedOnceFromANewConnection) {
  const std::string first = download_of(element_command(5, "first", "a", 1) + "\x06");
  const std::string second = download_of(element_command(5, "second", "a", 1) + "\x06");
  struct case_t {
    const char* name;
    std::string first_attempt;
    std::string second_attempt;
    int result;
  };
  // Cutting 400 bytes breaks the download inside the weight block, after the commands. The engine
  // must drop what it read, reconnect once, and apply only a whole second attempt.
  const case_t cases[] = {
      {"break in the weights, then whole", first.substr(0, first.size() - 400), second, SYNC_OK},
      {"break twice", first.substr(0, first.size() - 400), first.substr(0, 30), SYNC_ERR_BROKEN},
      {"break, then no server", first.substr(0, first.size() - 400), "", SYNC_ERR_BROKEN},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    net_close();
    log.clear();
    test_peer peer;
    for (const std::string& attempt : {c.first_attempt, c.second_attempt}) {
      // An empty attempt stops the listener, so the reconnect fails.
      if (attempt.empty()) {
        peer.stop_listening();
        break;
      }
      log_in(peer);
      peer.send(server_state(device_start, 9)).receive_stream().send(attempt).close();
    }
    snapshot expected = take_snapshot();

    EXPECT_EQ(run(peer, SYNC_IMPORT), c.result) << log_text();

    if (c.result == SYNC_OK) {
      // Only the second attempt's element appears: nothing of the broken first attempt was kept.
      expected.elements.insert(expected.elements.begin(), "5@1 second/a c0");
      expected.first_weight = 0.25f;
      expected.cases = builtin_case_count + 2;
    }
    EXPECT_EQ(take_snapshot(), expected);
    // The first break is logged as a network exception in every case.
    EXPECT_NE(log_text().find("network exception nr="), std::string::npos);
  }
}

TEST_F(sync_engine_test, MalformedAnswersEndBrokenWithTheDatabaseUntouched) {
  const std::string table_of_one = le16(1) + category_record("root", 0);
  // 21 bytes is not a whole number of 20-byte ann_case records.
  const std::string cases_stream = testing::zlib_stream(std::string(21, '\x01'));
  struct case_t {
    const char* name;
    int mode;
    std::string answer;
  };
  const case_t cases[] = {
      {"stray byte after command 5", SYNC_IMPORT, download_of("\x05"s + table_of_one + "\x07")},
      {"more categories than sent", SYNC_IMPORT,
       download_of("\x05"s + le16(65535) + category_record("root", 0))},
      {"unknown command", SYNC_IMPORT, download_of("\x09")},
      {"not a zlib stream", SYNC_IMPORT, testing::chunk("garbage") + weights_of(0.25f)},
      {"short weights", SYNC_IMPORT, compressed("\x06") + weights_of(0.25f).substr(0, 639)},
      {"weight not finite", SYNC_IMPORT, compressed("\x06") + weights_of(NAN) + le32(0)},
      {"user cases not whole", SYNC_IMPORT,
       compressed("\x06") + weights_of(0.25f) +
           le32(static_cast<std::uint32_t>(cases_stream.size())) + cases_stream},
      {"huge user-case byte count", SYNC_IMPORT,
       compressed("\x06") + weights_of(0.25f) + le32(0xffffffff)},
      {"unknown request", SYNC_EXPORT, compressed("\x03")},
      {"request for a truncated id", SYNC_EXPORT, compressed("\x01\x01\x00")},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    net_close();
    test_peer peer;
    // Each answer is served twice because the engine retries a broken transfer once.
    for (int attempt = 0; attempt < 2; ++attempt) {
      log_in(peer);
      peer.send(server_state(device_start, 9)).receive_stream().send(c.answer).close();
    }
    const snapshot before = take_snapshot();
    EXPECT_EQ(run(peer, c.mode), SYNC_ERR_BROKEN);
    EXPECT_EQ(take_snapshot(), before);
    // Nothing from the half-read answer stays staged.
    EXPECT_EQ(staged_change_count(), 0u);
  }
}

TEST_F(sync_engine_test, SummaryCarriesDuplicateIdsRenumbered) {
  // A third element reuses id 1.
  add_element(7, 0, "seven")->id = 1;
  test_peer peer;
  log_in(peer);
  decide(peer, 102);

  EXPECT_EQ(run(peer, SYNC_AUTO), SYNC_ALREADY_SYNCED);

  std::size_t at = login_size + command_and_header_size;
  const std::string summary = next_stream(peer.received()[0], at);
  constexpr std::size_t entry_size = 18;  // id, rp and three fingerprints
  ASSERT_GE(summary.size(), 4 + 3 * entry_size);
  // The summary is a count of 3 and then 18-byte entries; ids 1, 2 and 3 show the duplicate was
  // sent under a new id rather than twice.
  EXPECT_EQ(read_le32(summary, 0), 3u);
  std::vector<std::uint32_t> ids;
  for (std::size_t k = 0; k < 3; ++k) ids.push_back(read_le32(summary, 4 + k * entry_size));
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 2, 3}));
}

}  // namespace
}  // namespace mnemara
