// Making written files durable: the handheld's commit-on-flush.
#pragma once

#include <cstdio>
#include <string>

namespace mnemara::platform {

// Flushes the stream and forces the file's data to storage.
bool flush_to_storage(std::FILE* file);

// Forces the directory entry of path (a rename into it) to storage.
bool sync_parent_directory(const std::string& path);

}  // namespace mnemara::platform
