// The texts the app layer gives the front ends to show: the data directory
// at start, the sync command's own lines.
#pragma once

#include "sync/sync_result_text.h"

namespace mnemara::app_text {

// The data directory at start: no folder could be used.
inline constexpr bilingual_text not_accessible{"Directory is not accessible.",
                                               "Katalog jest niedostępny."};
inline constexpr bilingual_text not_accessible_give_up{"Directory is not accessible, I give up.",
                                                       "Katalog jest niedostępny, poddaje się."};

// A sync whose result has no message of its own.
inline constexpr bilingual_text sync_finished{"Sync finished.", "Synchronizacja zakończona."};
// Below a failed connection: the server it tried.
inline constexpr bilingual_text server_tried{"Server: %s", "Serwer: %s"};
inline constexpr bilingual_text malformed_server{
    "The sync server in the settings is not a host or host:port: %s",
    "Serwer synchronizacji w ustawieniach nie ma postaci host lub host:port: %s"};

}  // namespace mnemara::app_text
