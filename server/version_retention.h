// Which of an account's versions a store keeps, the same for every kind of
// storage: the current one always, older ones within the count kept and the
// bytes an account may take.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "server/learning_database.h"

namespace mnemara::server {

struct store_options;

// What a version takes in the store, roughly: its texts and blobs, and a
// fixed cost per row for keys, integers and index entries.
std::int64_t stored_bytes_of(const learning_database& db);

// The oldest version number to keep, given (number, stored bytes) of the
// account's versions up to `current`, newest first.
std::int64_t oldest_kept_version(std::int64_t current,
                                 const std::vector<std::pair<std::int64_t, std::int64_t>>& sizes,
                                 const store_options& options);

}  // namespace mnemara::server
