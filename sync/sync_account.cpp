/*
 * Holds the account name, key and waiting callback in file-scope state; setting the account
 * truncates each string to its byte limit, so a longer name is cut at 63 bytes.
 */
#include "sync/sync_account.h"

namespace mnemara {
namespace {
std::string account_name;
std::string account_key;
std::function<void()> waiting_callback;
}  // namespace

void set_sync_account(std::string_view name, std::string_view key) {
  account_name = std::string(name.substr(0, max_account_name));
  account_key = std::string(key.substr(0, max_account_key));
}

const std::string& sync_account_name() { return account_name; }
const std::string& sync_account_key() { return account_key; }

void set_wait_callback(std::function<void()> callback) { waiting_callback = std::move(callback); }
const std::function<void()>& wait_callback() { return waiting_callback; }

}  // namespace mnemara
