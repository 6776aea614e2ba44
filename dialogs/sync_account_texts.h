// The sync account dialog's texts in both languages.
#pragma once

#include "platform/bilingual_text.h"

namespace mnemara::sync_account_text {

inline constexpr bilingual_text title{"Sync Account", "Konto synchronizacji"};
// The & in each field label sets that field's access key, and the four keys differ from each other
// in both languages.
inline constexpr bilingual_text server{"&Server:", "&Serwer:"};
inline constexpr bilingual_text port{"&Port:", "&Port:"};
// This text appears in the sync account dialog's server_error_ label when accept refuses a changed
// server.
inline constexpr bilingual_text bad_server{
    "The server must be a host name or address, such as sync.example.org, with the port in "
    "its own field.",
    "Serwer musi być nazwą hosta lub adresem, np. sync.example.org, a port trzeba podać w "
    "osobnym polu."};
inline constexpr bilingual_text name{"&Account name:", "&Nazwa konta:"};
inline constexpr bilingual_text key{"&Key:", "&Klucz:"};
inline constexpr bilingual_text ok{"OK", "OK"};
inline constexpr bilingual_text cancel{"Cancel", "Anuluj"};

}  // namespace mnemara::sync_account_text
