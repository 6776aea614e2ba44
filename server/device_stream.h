// A compressed chunk stream from the device, read field by field. The texts
// it hands out are charged to the sync's memory budget before they are
// built; whatever keeps the fixed fields charges for them, so a small
// stream that inflates to a flood ends the sync at the cap.
#pragma once

#include <cstdint>
#include <string>

#include "server/memory_budget.h"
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
  // n bytes as a text, charged.
  std::string bytes(std::size_t n);
  // A 2-byte length and that many bytes.
  std::string long_text();
  // A 1-byte length and that many bytes.
  std::string short_text();
  // The stream must end exactly here.
  void finish();

  memory_budget& budget() { return budget_; }

 private:
  ccr reader_;
  memory_budget& budget_;
};

}  // namespace mnemara::server
