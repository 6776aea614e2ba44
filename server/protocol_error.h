// What ends a connection when a device sends something the server will not
// take: a malformed message, a value over a cap, or data that breaks the
// database's rules. The message is logged; nothing is stored.
#pragma once

#include <stdexcept>
#include <string>

namespace mnemara::server {

class protocol_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace mnemara::server
