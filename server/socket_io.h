// Raw reads and writes on a connection's non-blocking socket, each bounded
// in time: a deadline for the whole login, an idle limit afterwards (no
// byte moved for that long ends the connection).
#pragma once

#include <chrono>
#include <cstddef>

namespace mnemara::server {

using steady_time = std::chrono::steady_clock::time_point;

// Exactly n bytes before the deadline; false on a closed connection, an
// error or the deadline.
bool read_before(int socket, void* buffer, std::size_t n, steady_time deadline);
// Exactly n bytes, waiting at most `idle` for each piece.
bool read_idle(int socket, void* buffer, std::size_t n, std::chrono::milliseconds idle);
// All n bytes, waiting at most `idle` for each piece to leave.
bool send_idle(int socket, const void* bytes, std::size_t n, std::chrono::milliseconds idle);

}  // namespace mnemara::server
