/*
 * Sends an upload's requests as one compressed stream on a thread of its own. finish() joins that
 * thread and reports a failure. The destructor runs when finish() never did: it shuts the socket
 * down so a blocked write ends, then joins.
 */
#include "server/request_sender.h"

#include <sys/socket.h>
#include <zlib.h>

#include <algorithm>

#include "server/protocol_error.h"
#include "sync/chunk_writer.h"

namespace mnemara::server {

// thread_ is the last member, so socket_, requests_ and failed_ are all set before send_all()
// starts.
request_sender::request_sender(int socket, std::string requests)
    : socket_(socket), requests_(std::move(requests)), thread_([this] { send_all(); }) {}

request_sender::~request_sender() {
  // finish() joins before it can throw, so after it the thread is not joinable and the socket is
  // left open.
  if (!thread_.joinable()) return;
  ::shutdown(socket_, SHUT_RDWR);
  thread_.join();
}

void request_sender::finish() {
  thread_.join();
  if (failed_) throw protocol_error("the device stopped taking the upload requests");
}

void request_sender::send_all() {
  // A 40000-byte request string goes out as 16384, 16384 and 7232 bytes.
  constexpr std::size_t piece = 16384;
  try {
    ccw writer;
    ccw_init(writer, socket_, Z_DEFAULT_STRATEGY);
    for (std::size_t at = 0; at < requests_.size(); at += piece)
      ccw_put(writer, requests_.data() + at, std::min(piece, requests_.size() - at));
    ccw_deinit(writer);
  } catch (...) {
    failed_ = true;
    // The reading side must not wait for answers that will not come.
    ::shutdown(socket_, SHUT_RDWR);
  }
}

}  // namespace mnemara::server
