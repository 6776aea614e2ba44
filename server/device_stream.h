// A compressed chunk stream from the device, read field by field. Every
// decompressed byte handed out is charged to the connection's memory
// budget, so a small stream that inflates to a flood ends the connection.
#pragma once

#include <cstdint>
#include <string>

#include "server/limits.h"
#include "sync/chunk_reader.h"

namespace mnemara::server {

class device_stream {
 public:
  device_stream(int socket, memory_budget& budget);
  device_stream(const device_stream&) = delete;
  device_stream& operator=(const device_stream&) = delete;

  // The next n bytes, valid until the next call.
  const unsigned char* take(std::size_t n);
  std::uint8_t u8() { return *take(1); }
  std::uint16_t u16();
  std::uint32_t u32();
  std::string bytes(std::size_t n);
  // A 2-byte length and that many bytes.
  std::string long_text();
  // A 1-byte length and that many bytes.
  std::string short_text();
  // The stream must end exactly here.
  void finish();

 private:
  ccr reader_;
  memory_budget& budget_;
};

}  // namespace mnemara::server
