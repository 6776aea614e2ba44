#include "server/connection.h"

#include <array>
#include <chrono>

#include "server/device_checks.h"
#include "server/protocol_error.h"
#include "server/server_log.h"
#include "server/socket_io.h"
#include "server/sync_exchange.h"
#include "server/wire_bytes.h"
#include "sync/messages_header.h"
#include "sync/sync_error.h"

namespace mnemara::server {
namespace {

// What the device sends before it reads the verdict.
struct opening {
  std::array<unsigned char, login_message_size> login{};
  unsigned char command = 0;
  std::array<unsigned char, sync_header_size> header{};
};

// The peer's address without its port: what the throttle counts.
std::string host_of(const std::string& peer) {
  const auto colon = peer.rfind(':');
  return colon == std::string::npos ? peer : peer.substr(0, colon);
}

device_header parse_header(unsigned char command,
                           const std::array<unsigned char, sync_header_size>& h) {
  if (command != sync_command_byte)
    throw protocol_error("unknown command byte " + std::to_string(command));
  if (h[0] != 1) throw protocol_error("unknown sync header format " + std::to_string(h[0]));
  return {h[1], get_u32(h.data() + 2), get_u32(h.data() + 6), get_u32(h.data() + 10)};
}

class connection {
 public:
  connection(int socket, const std::string& peer, server_context& context,
             const login_admission& admit_login)
      : socket_(socket), peer_(peer), context_(context), admit_login_(admit_login) {}

  void run() {
    opening first;
    std::optional<account> who;
    try {
      who = open_and_log_in(first);
    } catch (const protocol_error&) {
      context_.prelogin.note(host_of(peer_), prelogin_end::malformed);
      return;
    }
    if (!who) return;
    device_header header = parse_header(first.command, first.header);
    for (;;) {
      if (!still_valid(*who)) return;
      run_sync({socket_, peer_, *who, store(), context_}, header);
      store_->release();  // an idle device holds no database connection
      if (!next_header(header)) return;
    }
  }

 private:
  void send(const void* bytes, std::size_t n) {
    if (!send_idle(socket_, bytes, n, context_.limits.idle))
      throw protocol_error("the device stopped reading");
  }

  // Opened at first use: nothing touches the storage before the login
  // message is in.
  account_store& store() {
    if (!store_) store_ = context_.open_store();
    return *store_;
  }

  // Before the login nothing is logged line by line: the listener's summary
  // counts the connections that end here.
  std::optional<account> open_and_log_in(opening& first) {
    const auto deadline = std::chrono::steady_clock::now() + context_.limits.login_grace;
    const challenge_bytes challenge = context_.challenge();
    send(challenge.data(), challenge.size());
    if (!read_before(socket_, first.login.data(), first.login.size(), deadline) ||
        !read_before(socket_, &first.command, 1, deadline) ||
        !read_before(socket_, first.header.data(), first.header.size(), deadline)) {
      context_.prelogin.note(host_of(peer_), prelogin_end::silent);
      return std::nullopt;
    }
    return log_in(challenge, first.login);
  }

  std::optional<account> log_in(const challenge_bytes& challenge,
                                const std::array<unsigned char, login_message_size>& message) {
    const std::optional<login_request> request = parse_login(message);
    const std::string name = request ? request->account_name : std::string();
    const std::optional<account> found = request ? store().find_account(name) : std::nullopt;
    // Reserved only around the digest check: devices behind one address
    // that log in at the same moment wait for each other only that long.
    auto attempt =
        context_.throttle.reserve(host_of(peer_), name, std::chrono::steady_clock::now());
    // Other servers on the same storage count too; a login they turn away
    // counts here as little as one this server turns away.
    if (attempt && !store().reserve_login(host_of(peer_), name, context_.throttle.limits())) {
      attempt->succeeded();
      attempt.reset();
    }
    if (!attempt) {
      // No verdict: the device reports a broken connection, not a wrong key.
      context_.prelogin.note(host_of(peer_), prelogin_end::turned_away);
      return std::nullopt;
    }
    // An unknown account costs the same digest as a known one.
    const bool accepted =
        request && digest_matches(challenge, found ? found->key : "-", request->digest) && found;
    if (!accepted) {
      // Counted before the verdict can bring the next guess; everywhere
      // before here, so that a login waiting here finds it counted there.
      store().login_failed();
      attempt.reset();
      send(verdict_refused, verdict_size);
      server_log("%s: login refused for %s", peer_.c_str(), name_summary(name).c_str());
      return std::nullopt;
    }
    store().login_succeeded();
    attempt->succeeded();
    if (const char* refusal = admit_login_ ? admit_login_() : nullptr) {
      server_log("%s: login for account %s turned away: %s", peer_.c_str(), printable(name).c_str(),
                 refusal);
      return std::nullopt;
    }
    send(verdict_accepted, verdict_size);
    server_log("%s: login for account %s accepted", peer_.c_str(), printable(name).c_str());
    return found;
  }

  // The account may have been removed or given a new key since the login.
  bool still_valid(const account& who) {
    const std::optional<account> now = store().find_account(who.name);
    if (now && now->id == who.id && now->key == who.key) return true;
    server_log("%s: account %s changed since the login; connection closed", peer_.c_str(),
               printable(who.name).c_str());
    return false;
  }

  // False when the device closed the connection or stayed silent.
  bool next_header(device_header& header) {
    unsigned char command = 0;
    if (!read_idle(socket_, &command, 1, context_.limits.idle)) return false;
    std::array<unsigned char, sync_header_size> bytes{};
    if (!read_idle(socket_, bytes.data(), bytes.size(), context_.limits.idle))
      throw protocol_error("the connection ended inside a sync header");
    header = parse_header(command, bytes);
    return true;
  }

  int socket_;
  const std::string& peer_;
  server_context& context_;
  const login_admission& admit_login_;
  std::unique_ptr<account_store> store_;
};

}  // namespace

void serve_connection(int socket, const std::string& peer_address, server_context& context,
                      const login_admission& admit_login) {
  try {
    connection(socket, peer_address, context, admit_login).run();
  } catch (const protocol_error& e) {
    server_log("%s: %s; connection closed", peer_address.c_str(), e.what());
  } catch (const sync_error& e) {
    server_log("%s: transfer failed (network exception nr=%d); connection closed",
               peer_address.c_str(), e.site());
  } catch (const store_error& e) {
    server_log("%s: storage failed: %s; connection closed", peer_address.c_str(), e.what());
  } catch (const std::exception& e) {
    server_log("%s: %s; connection closed", peer_address.c_str(), e.what());
  }
}

}  // namespace mnemara::server
