// The version of the storage's schema, kept in a table of its own
// (schema_version) by every kind of storage, so that each can be brought up
// to date when a newer mnemara-syncd starts on it.
#pragma once

namespace mnemara::server {

// 1: the first tables. 2: versions carry what they take in the store.
inline constexpr int current_schema_version = 2;

// Raises store_error for a schema this program does not know.
void check_schema_version(int found);

}  // namespace mnemara::server
