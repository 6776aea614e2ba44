/*
 * Exercises the sync transport calls against a scripted test_peer or against a listener that never
 * accepts, checking each call's return code, the text it logs, how many waiting callbacks it makes
 * and whether it closed its socket. Each test builds its own peer, connects through the fixture,
 * and calls peer.finish() to learn whether the peer's script played in full. A socket is
 * identified by descriptor number together with device and inode. That way a number the system has
 * already handed to another file does not pass for the same socket still being open.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>

#include "sync/transport.h"
#include "tests/sync/sync_fixture.h"
#include "tests/sync/test_peer.h"

namespace mnemara {
namespace {

using namespace std::chrono_literals;
using testing::test_peer;

// A closed descriptor's number may be handed at once to a file another
// thread opens, so "still open" means the same number still names the
// same socket.
struct open_socket {
  // The descriptor number, and the device and inode that fstat reported for it when it was
  // identified.
  int fd;
  dev_t device;
  ino_t inode;
};

// The result of fstat is not checked: if it fails, status stays zero-filled and the device and
// inode are recorded as 0.
open_socket identify(int fd) {
  struct stat status {};
  ::fstat(fd, &status);
  return {fd, status.st_dev, status.st_ino};
}

bool is_open(const open_socket& socket) {
  struct stat status {};
  // Only EBADF proves the number is closed; any other fstat error is taken as the descriptor still
  // existing.
  if (::fstat(socket.fd, &status) != 0) return errno != EBADF;
  // The number is open but names a different file, so the socket that was identified counts as
  // closed.
  return status.st_dev == socket.device && status.st_ino == socket.inode;
}

// A listener whose one-place accept queue is taken, so further connects
// are never answered.
class full_listener {
 public:
  // Binding to port 0 lets the system choose the port. getsockname writes the chosen port back
  // into address, which the occupant's connect then reuses.
  full_listener() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length);
    ::listen(listener_, 0);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    ::connect(occupant_, reinterpret_cast<sockaddr*>(&address), length);
  }
  ~full_listener() {
    ::close(occupant_);
    ::close(listener_);
  }
  std::uint16_t port() const { return port_; }

 private:
  // Members are initialised in declaration order before the constructor body runs, so both sockets
  // exist by the time bind and connect use them.
  int listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  int occupant_ = ::socket(AF_INET, SOCK_STREAM, 0);
  std::uint16_t port_ = 0;
};

// callbacks counts waiting callbacks. counting stays empty until a test calls count_callbacks, so
// tests that do not count install no callback.
class transport_test : public testing::sync_fixture {
 protected:
  int callbacks = 0;
  std::optional<waiting_callback_scope> counting;
  void count_callbacks() {
    // The lambda captures this, so the scope must not outlive the fixture; as a member it is
    // destroyed with it.
    counting.emplace([this] { ++callbacks; });
  }
};

TEST_F(transport_test, ConnectGivesUpOnAServerThatNeverAnswers) {
  full_listener server;
  count_callbacks();
  const int socket = net_connect(test_peer::loopback(), server.port(), 0);
  ASSERT_GE(socket, 0);
  const open_socket opened = identify(socket);
  // The listener never accepts, so the connect can only end by giving up, and cnt must also close
  // the socket.
  EXPECT_EQ(cnt(socket), -3);
  // One callback for each empty slice but the last, which ends the wait.
  EXPECT_EQ(callbacks, fast_timing().connect_empty_slices);
  EXPECT_FALSE(is_open(opened));
}

TEST_F(transport_test, ConnectReportsARefusedConnection) {
  std::uint16_t closed_port;
  {
    // The peer's destructor closes its listener at the end of this block, leaving a port that
    // nothing listens on.
    test_peer gone;  // a port that was just free: nothing listens there now
    closed_port = gone.port();
  }
  const int socket = net_connect(test_peer::loopback(), closed_port, 0);
  ASSERT_GE(socket, 0);
  const open_socket opened = identify(socket);
  EXPECT_EQ(cnt(socket), -6);
  // The logged value is the errno number itself, so the expected text is built from ECONNREFUSED
  // instead of a fixed digit.
  EXPECT_EQ(log_text(), "cnt(): getsockopt(), valopt==" + std::to_string(ECONNREFUSED) + "\n");
  EXPECT_FALSE(is_open(opened));
}

TEST_F(transport_test, ConnectsThroughALookedUpAddress) {
  test_peer peer;
  peer.accept().send("hi").start();
  // Both a numeric name and a host name must resolve, although only the numeric one is used to
  // connect.
  for (const char* host : {"127.0.0.1", "localhost"}) {
    const std::optional<host_entry> entry = lookup_host(host);
    ASSERT_TRUE(entry) << host;
  }
  const std::optional<host_entry> entry = lookup_host("127.0.0.1");
  const int socket = net_connect(*entry, peer.port(), 0);
  sync_conn.socket = socket;
  ASSERT_EQ(cnt(socket), 0);
  char bytes[2];
  // The two bytes are the "hi" the peer sends after accepting.
  EXPECT_EQ(read_netdata(socket, bytes, 2), 2);
  EXPECT_EQ(peer.finish(), "");
}

TEST_F(transport_test, ReadReturnsExactlyTheBytesAskedForOrFails) {
  struct case_t {
    const char* what;
    void (*script)(test_peer&);
    int n;
    int result;
    std::string log;
  };
  // Five cases: a read that must gather across two sends, a close and a reset before 6 bytes
  // arrive, a request for zero bytes, and a peer silent for 800 ms, longer than the 500 ms the
  // read allows.
  const case_t cases[] = {
      {"6 bytes arriving as 2 + 4", [](test_peer& p) { p.send("ab").pause(30ms).send("cdefXY"); },
       6, 6, ""},
      {"closed after 2 bytes", [](test_peer& p) { p.send("ab").close(); }, 6, -1, ""},
      {"reset after 2 bytes", [](test_peer& p) { p.send("ab").pause(30ms).reset(); }, 6, -1,
       "read_netdata(), ii=-1,WSAECONNRESET\n"},
      {"zero bytes asked for", [](test_peer& p) { p.send("ab"); }, 0, -1, ""},
      {"a silent server", [](test_peer& p) { p.pause(800ms); }, 1, -1,
       "read_netdata(), nothing received for 500 ms\n"},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.what);
    // log belongs to the fixture, so it is cleared for each case to compare only that case's
    // output.
    log.clear();
    test_peer peer;
    peer.accept();
    c.script(peer);
    // Connected before the script starts: nothing it does can overtake the connect.
    const int socket = connect_to(peer);
    peer.start();
    char bytes[8] = {};
    EXPECT_EQ(read_netdata(socket, bytes, c.n), c.result);
    if (c.result > 0) {
      // Only 6 bytes were asked for, so the "XY" the peer sent after them must not be in the
      // buffer.
      EXPECT_EQ(std::string(bytes, 6), "abcdef");
    }
    EXPECT_EQ(log_text(), c.log);
    net_close();
    EXPECT_EQ(peer.finish(), "");
  }
}

TEST_F(transport_test, SendWaitsForAPeerThatIsSlowToRead) {
  // 8 << 20 is 8,388,608 bytes, more than the socket buffers take at once, so the send has to wait
  // through the peer's 100 ms pause.
  const std::string bytes(8 << 20, 'x');
  test_peer peer;
  peer.accept().pause(100ms).receive(bytes.size()).start();
  const int socket = connect_to(peer);
  count_callbacks();
  EXPECT_EQ(send_netdata(socket, bytes.data(), static_cast<int>(bytes.size())),
            static_cast<int>(bytes.size()));
  EXPECT_GT(callbacks, 0);
  EXPECT_EQ(peer.finish(), "");
  // EXPECT_TRUE keeps a failure from printing both 8 MiB strings.
  EXPECT_TRUE(peer.received()[0] == bytes);
}

TEST_F(transport_test, SendFailsOnAResetConnection) {
  test_peer peer;
  peer.accept().reset();
  // Connected before the script starts, so the reset cannot overtake the connect.
  const int socket = connect_to(peer);
  peer.start();
  // finish returns only after the reset has been done. The poll then waits up to a second for it
  // to reach the client's socket, so the send meets an already reset connection.
  EXPECT_EQ(peer.finish(), "");
  pollfd watched{socket, POLLIN, 0};
  ::poll(&watched, 1, 1000);
  EXPECT_EQ(send_netdata(socket, "x", 1), -1);
  EXPECT_EQ(log_text(), "Connection was reset by peer\n");
}

TEST_F(transport_test, SendFailsOnceThePeerStopsReading) {
  const std::string bytes(8 << 20, 'x');
  test_peer peer;
  // The peer accepts but reads nothing for 700 ms, longer than the 500 ms without progress after
  // which the send gives up.
  peer.accept().pause(700ms).start();
  const int socket = connect_to(peer);
  EXPECT_EQ(send_netdata(socket, bytes.data(), static_cast<int>(bytes.size())), -1);
  EXPECT_EQ(log_text(), "send_netdata(), nothing sent for 500 ms\n");
  EXPECT_EQ(peer.finish(), "");
}

TEST_F(transport_test, WaitCountsSlicesNotTheClock) {
  test_peer peer;
  // The peer stays silent for 300 ms, longer than both waits, so each returns 0 with nothing
  // received.
  peer.accept().pause(300ms).start();
  const int socket = connect_to(peer);
  count_callbacks();
  // 2 ms slices up to more than 100 ms: 51 slices, a callback before the
  // first and after each but the last.
  EXPECT_EQ(net_wait(socket, 1), 0);
  EXPECT_EQ(callbacks, 51);
  callbacks = 0;
  EXPECT_EQ(net_wait(socket, -1), 0);
  // With -1 only one callback is made.
  EXPECT_EQ(callbacks, 1);
  EXPECT_EQ(peer.finish(), "");
}

TEST_F(transport_test, PeerClosedOnlyWhenTheServerHasClosed) {
  test_peer peer;
  peer.accept().pause(100ms).send("z").pause(100ms).close().start();
  const int socket = connect_to(peer);
  EXPECT_EQ(net_peer_closed(socket), 0) << "idle and open";
  pollfd watched{socket, POLLIN, 0};
  ASSERT_EQ(::poll(&watched, 1, 1000), 1);
  // A pending byte must not be taken for a close.
  EXPECT_EQ(net_peer_closed(socket), 0) << "a byte waiting";
  char byte;
  ASSERT_EQ(read_netdata(socket, &byte, 1), 1);
  EXPECT_EQ(peer.finish(), "");
  // finish has confirmed the close, so this poll reports the end of the stream, and only then does
  // net_peer_closed answer 1.
  ASSERT_EQ(::poll(&watched, 1, 1000), 1);
  EXPECT_EQ(net_peer_closed(socket), 1);
}

TEST_F(transport_test, CloseForgetsTheSocketAndTheLogin) {
  test_peer peer;
  // The peer reads until the client closes, so its script can only end after net_close.
  peer.accept().receive_until_closed().start();
  const open_socket opened = identify(connect_to(peer));
  // Set by hand so the test can see net_close clear it.
  sync_conn.logged_in = true;
  net_close();
  EXPECT_EQ(sync_conn.socket, no_socket);
  EXPECT_FALSE(sync_conn.logged_in);
  EXPECT_FALSE(is_open(opened));
  EXPECT_EQ(peer.finish(), "");
}

}  // namespace
}  // namespace mnemara
