// One device connection from accept to close: the challenge and login, then
// as many syncs as the device asks for until it closes the connection or
// stays silent for the idle time. Whatever goes wrong ends only this
// connection, with a line in the log.
#pragma once

#include <functional>
#include <string>

#include "server/server_context.h"

namespace mnemara::server {

// Asked once the login is accepted: why the connection may not go on to
// sync (the sync pool is full, or it was dropped meanwhile), or nullptr.
using login_admission = std::function<const char*()>;

// The socket must be non-blocking; the caller closes it afterwards. The
// challenge goes out before anything else, the store is opened only once
// the login message is in.
void serve_connection(int socket, const std::string& peer_address, server_context& context,
                      const login_admission& admit_login = {});

}  // namespace mnemara::server
