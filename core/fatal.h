// Ending the program on conditions it cannot go on from.
#pragma once

#include <functional>

namespace mnemara {

// Ends the program with exit code 1 without saving anything.
[[noreturn]] void fatal_exit();

// Makes running out of memory anywhere fatal: a failed allocation logs
// "FATAL ERROR: out of memory" and ends as fatal_exit does, so no code has
// to catch std::bad_alloc. Every program that opens a database calls this
// once, first thing in main.
void install_out_of_memory_handler();

// Replaces the exit for code that must survive a fatal path (the fuzzers):
// the handler must not return (it throws). An empty function restores exit.
void set_fatal_handler(std::function<void()> handler);

}  // namespace mnemara
