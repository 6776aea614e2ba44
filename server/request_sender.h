// Sends the requests of an upload from a thread of its own while the
// connection's thread reads the answers: the device answers as it reads,
// so neither side may wait for the other to finish first.
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace mnemara::server {

class request_sender {
 public:
  // Starts sending at once, as one compressed stream.
  request_sender(int socket, std::string requests);
  // Unless finished: shuts the connection down so the thread ends, and
  // waits for it.
  ~request_sender();
  request_sender(const request_sender&) = delete;
  request_sender& operator=(const request_sender&) = delete;

  // Waits until everything is sent; raises protocol_error when it was not.
  void finish();

 private:
  void send_all();

  int socket_;
  std::string requests_;
  std::atomic<bool> failed_{false};
  std::thread thread_;
};

}  // namespace mnemara::server
