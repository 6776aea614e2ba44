// Ending the program on conditions it cannot go on from.
#pragma once

#include <cstddef>
#include <functional>

namespace mnemara {

// Ends the program with exit code 1 without saving anything.
[[noreturn]] void fatal_exit();

// Allocation that waits 200 ms and tries once more before it ends the program.
void* xmalloc(std::size_t size);

// Replaces the exit for code that must survive a fatal path (the fuzzers):
// the handler must not return (it throws). An empty function restores exit.
void set_fatal_handler(std::function<void()> handler);

}  // namespace mnemara
