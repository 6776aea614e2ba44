// One device connection from accept to close: the challenge and login, then
// as many syncs as the device asks for until it closes the connection or
// stays silent for the idle time. Whatever goes wrong ends only this
// connection, with a line in the log.
#pragma once

#include <string>

#include "server/server_context.h"

namespace mnemara::server {

// The socket must be non-blocking; the caller closes it afterwards.
void serve_connection(int socket, const std::string& peer_address, server_context& context);

}  // namespace mnemara::server
