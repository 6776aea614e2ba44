/*
 * Builds a sync run's settings from the full settings load. The account goes through
 * login_account_of, and a data directory too long for a path rejects the whole result.
 */
#include "settings/sync_settings.h"

#include "settings/settings_text.h"

namespace mnemara {

std::optional<sync_settings> load_sync_settings(const std::string& file) {
  const settings s = load_settings(file);
  auto data_dir = path_utf8(s.pathtodatadir);
  if (!data_dir) return std::nullopt;
  login_account account = login_account_of(s.regname, s.regkey);
  return sync_settings{std::move(*data_dir), s.syncserver, std::move(account.name),
                       std::move(account.key)};
}

}  // namespace mnemara
