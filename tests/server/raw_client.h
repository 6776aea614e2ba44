// A device made of raw bytes for the protocol tests: it connects to
// 127.0.0.1, logs in, sends sync headers and compressed streams built by
// hand and reads what the server answers. Every read waits a short while at
// most, so a server that misbehaves fails the test instead of hanging it.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "server/learning_database.h"

namespace mnemara::server::testing {

struct header_fields {
  std::uint8_t mode = 0;
  std::uint32_t time_of_start = 1'300'000'000;
  std::uint32_t last_modified = 1'699'999'000;
  std::uint32_t now = 1'700'000'000;
};

class raw_client {
 public:
  // source: the local address to connect from (another 127.x address looks
  // like another machine to the server).
  explicit raw_client(std::uint16_t port, const char* source = "127.0.0.1");
  ~raw_client();
  raw_client(const raw_client&) = delete;
  raw_client& operator=(const raw_client&) = delete;

  // Exactly n bytes, or fewer when the server closed the connection or
  // stayed silent.
  std::string read(std::size_t n,
                   std::chrono::milliseconds wait = std::chrono::milliseconds(60000));
  void send(const std::string& bytes);
  // True when the server has closed the connection (waits a short while).
  bool closed();

  // Reads the challenge and sends the login message for it, the command byte
  // and the header; the verdict is left to read.
  void log_in(const std::string& name, const std::string& key, const header_fields& header = {});
  // The login message for a challenge already read, the command byte and
  // the header.
  void answer(const std::string& challenge, const std::string& name, const std::string& key,
              const header_fields& header = {});
  void send_header(const header_fields& header);
  // One compressed chunk stream holding `content`.
  void send_stream(const std::string& content);
  // A whole compressed stream from the server, decompressed.
  std::string read_stream();

  int socket() const { return socket_; }

 private:
  int socket_ = -1;
};

// The content of an autosync summary (with rp) or a plain one of db.
std::string summary_content(const learning_database& db, bool with_rp);

std::string le32(std::uint32_t v);

}  // namespace mnemara::server::testing
