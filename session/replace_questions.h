// The questions asked before an import or an export replaces work the
// other side does not have: local changes since the last sync, or another
// machine's changes on the server. No is their safe answer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/bilingual_text.h"
#include "session/sync_mark.h"
#include "sync/messages_header.h"

namespace mnemara {

inline constexpr bilingual_text unsynced_changes_caption{"Unsynced changes",
                                                         "Niezsynchronizowane zmiany"};
inline constexpr bilingual_text server_changes_caption{"Changes on the server",
                                                       "Zmiany na serwerze"};

// `items`: the elements and queue entries an import would replace; `mark`:
// the last sync with this server, if any.
std::string import_question_text(std::uint32_t items, const std::optional<sync_mark>& mark,
                                 text_language language);
// `server`: the state the server answered just now; `account`: the account
// its versions belong to.
std::string export_question_text(const server_state& server, std::string_view account,
                                 text_language language);

}  // namespace mnemara
