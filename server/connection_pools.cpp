/*
 * Tracks each open socket's address, arrival order and pool, and keeps per-address and per-pool
 * counts in step. A socket is admitted into the login pool, moved to the sync pool by log_in and
 * removed by finish. A socket dropped to make room keeps its address count until finish.
 */
#include "server/connection_pools.h"

namespace mnemara::server {

connection_pools::admission connection_pools::admit(int socket, const std::string& host) {
  admission result;
  const auto counted = per_host_.find(host);
  if (counted != per_host_.end() && counted->second >= limits_.per_address) return result;
  if (logging_in_ >= limits_.logging_in) {
    // With the login pool full, the new connection still gets in; the one chosen, if any, leaves
    // the login count at once but stays in open_ until finish.
    result.dropped = oldest_of_busiest_address();
    if (result.dropped) {
      open_.at(*result.dropped).now = state::dropped;
      --logging_in_;
    }
  }
  open_[socket] = {host, next_order_++, state::logging_in};
  ++per_host_[host];
  ++logging_in_;
  result.admitted = true;
  return result;
}

const char* connection_pools::log_in(int socket) {
  const auto found = open_.find(socket);
  if (found == open_.end() || found->second.now != state::logging_in)
    return "dropped to make room for newer connections";
  if (logged_in_ >= limits_.logged_in) return "too many syncs at once";
  found->second.now = state::logged_in;
  --logging_in_;
  ++logged_in_;
  return nullptr;
}

void connection_pools::finish(int socket) {
  const auto found = open_.find(socket);
  if (found == open_.end()) return;
  if (found->second.now == state::logging_in) --logging_in_;
  // A dropped connection has already left the login count, so only its address count falls here.
  if (found->second.now == state::logged_in) --logged_in_;
  const auto counted = per_host_.find(found->second.host);
  if (--counted->second == 0) per_host_.erase(counted);
  open_.erase(found);
}

void connection_pools::for_each_socket(const std::function<void(int)>& visit) const {
  for (const auto& [socket, entry] : open_) visit(socket);
}

std::optional<int> connection_pools::oldest_of_busiest_address() const {
  std::map<std::string, std::size_t> logging_in_by_host;
  for (const auto& [socket, e] : open_)
    if (e.now == state::logging_in) ++logging_in_by_host[e.host];
  std::optional<int> chosen;
  std::size_t chosen_count = 0;
  std::uint64_t chosen_order = 0;
  for (const auto& [socket, e] : open_) {
    if (e.now != state::logging_in) continue;
    const std::size_t count = logging_in_by_host[e.host];
    // The largest count per address wins, and ties go to the lowest order, the oldest; with A
    // holding 3 connections logging in and B holding 1, A's oldest is chosen.
    if (!chosen || count > chosen_count || (count == chosen_count && e.order < chosen_order)) {
      chosen = socket;
      chosen_count = count;
      chosen_order = e.order;
    }
  }
  return chosen;
}

}  // namespace mnemara::server
