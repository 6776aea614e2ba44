// What the network sync reads from the rest of the program: the account it
// logs in with and the function it calls while it waits.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace mnemara {

constexpr std::size_t max_account_name = 63;
constexpr std::size_t max_account_key = 15;

// Keeps at most 63 bytes of the name and 15 of the key, in memory only.
void set_sync_account(std::string_view name, std::string_view key);
const std::string& sync_account_name();
const std::string& sync_account_key();

// The waiting callback the socket transport calls while it waits; none = {}.
// It runs in the middle of a sync, while staging holds pointers into the
// element list and queue: it must not touch the database (no reviews, edits,
// saves or closing), only keep the front end alive.
void set_wait_callback(std::function<void()> callback);
const std::function<void()>& wait_callback();

}  // namespace mnemara
