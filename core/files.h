// File operations on UTF-8 path names. Writes, commits, closes and renames
// go through platform/files.h, where tests can make any of them fail.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace mnemara {

// Opens a file; the handheld's mode letters "t" (text) and "c" (commit on
// flush) are accepted and dropped: writers commit with commit_file.
std::FILE* fopen_utf8(const std::string& path, const char* mode);

// Writes all n bytes; false when any is not written. Savers write through
// here, so that tests can fail a write (platform/files.h).
bool write_file(std::FILE* file, const void* bytes, std::size_t n);

// Flushes a written stream and forces it to storage; false on failure.
bool commit_file(std::FILE* file);

// Closes a stream; a failure is logged as "Cannot close" and gives false.
bool close_file(std::FILE* file, const std::string& path);

// Moves from over to, replacing to atomically, and makes the move durable:
// a complete file stands at to at every moment. 0 on success, 1 on failure.
int rename_file(const std::string& from, const std::string& to);

// Puts a file with these bytes at path through path + ".tmp", committed
// and renamed over it; false (the old file left) on any failure.
bool replace_file(const std::string& path, std::string_view bytes);

// 0 when the file was deleted, 1 otherwise (also when it did not exist).
int delete_file(const std::string& path);

}  // namespace mnemara
