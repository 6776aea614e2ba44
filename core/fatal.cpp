#include "core/fatal.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "core/error_log.h"

namespace mnemara {
namespace {

std::function<void()> fatal_handler;

// Given back when memory runs out, so that logging the fatal line (which
// allocates) has room.
constexpr std::size_t spare_size = 64 * 1024;
void* spare = nullptr;

[[noreturn]] void out_of_memory() {
  static std::atomic_flag failing = ATOMIC_FLAG_INIT;
  // A second failure while logging, or in another thread: end at once.
  if (failing.test_and_set()) std::_Exit(1);
  std::free(spare);
  spare = nullptr;
  error_log("FATAL ERROR: out of memory\n");
  fatal_exit();
}

}  // namespace

void fatal_exit() {
  if (fatal_handler) fatal_handler();
  std::exit(1);
}

void install_out_of_memory_handler() {
  if (!spare) spare = std::malloc(spare_size);
  std::set_new_handler(out_of_memory);
}

void set_fatal_handler(std::function<void()> handler) { fatal_handler = std::move(handler); }

}  // namespace mnemara
