#include "settings/sync_settings.h"

#include "settings/settings_text.h"

namespace mnemara {

std::optional<sync_settings> load_sync_settings(const std::string& file) {
  const settings s = load_settings(file);
  auto data_dir = path_utf8(s.pathtodatadir);
  if (!data_dir) return std::nullopt;
  return sync_settings{std::move(*data_dir), s.syncserver, account_name_utf8(s),
                       account_key_utf8(s)};
}

}  // namespace mnemara
