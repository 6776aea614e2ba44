// Resident memory of a database loaded in a fresh process, where nothing the
// benchmarks allocated earlier can hide in the figure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace mnemara::bench {

// The argument that makes the benchmark binary measure a load and exit.
constexpr const char* load_memory_flag = "--measure-load-memory";

// VmRSS of this process in bytes, none when /proc cannot tell.
std::optional<std::uint64_t> resident_bytes();

struct fresh_load {
  std::uint64_t resident_bytes = 0;  // VmRSS right after the load
  double seconds = 0;                // the load itself, on a heap never used before
};

// The child side: loads path and prints what it measured; the exit code.
int print_fresh_load(const std::string& path);

// The parent side: runs this executable again with load_memory_flag and
// returns what it printed, none when the child failed.
std::optional<fresh_load> fresh_load_in_child(const std::string& path);

}  // namespace mnemara::bench
