/*
 * Keeps the sync account name, key and wait callback in process-wide variables. The setters
 * replace them and the getters return references to them.
 */
#include "core/sync_account.h"

#include "core/strings.h"

namespace mnemara {
namespace {
std::string account_name;
std::string account_key;
std::function<void()> waiting_callback;
}  // namespace

void set_sync_account(std::string_view name, std::string_view key) {
  // The + 1 is there because strdup_max counts a terminator, so each value keeps up to its max_
  // bytes.
  account_name = strdup_max(name, max_account_name + 1);
  account_key = strdup_max(key, max_account_key + 1);
}

const std::string& sync_account_name() { return account_name; }
const std::string& sync_account_key() { return account_key; }

void set_wait_callback(std::function<void()> callback) { waiting_callback = std::move(callback); }
const std::function<void()>& wait_callback() { return waiting_callback; }

}  // namespace mnemara
