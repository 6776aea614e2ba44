// The database fixture (every log line collected) with the transport's waits
// shortened; the connection is closed after each test.
#pragma once

#include "sync/transport.h"
#include "tests/support/database_fixture.h"
#include "tests/sync/test_peer.h"

namespace mnemara::testing {

class sync_fixture : public database_fixture {
 protected:
  sync_fixture() { set_transport_timing(fast_timing()); }
  ~sync_fixture() override {
    net_close();
    set_transport_timing({});
  }

  static transport_timing fast_timing() {
    transport_timing t;
    t.connect_slice_ms = 10;
    t.connect_empty_slices = 5;
    t.wait_slice_callback_ms = 2;
    t.wait_slice_ms = 20;
    t.wait_limit_ms = 100;
    t.idle_limit_ms = 500;
    return t;
  }

  // Connects to the peer as the engine does and keeps the socket in
  // sync_conn; -1 (and a failed test) when that does not work.
  int connect_to(const test_peer& peer) {
    const int socket = net_connect(test_peer::loopback(), peer.port(), 0);
    EXPECT_GE(socket, 0);
    if (socket < 0) return -1;
    const int connected = cnt(socket);
    EXPECT_EQ(connected, 0) << log_text();
    if (connected != 0) return -1;
    sync_conn.socket = socket;
    return socket;
  }
};

}  // namespace mnemara::testing
