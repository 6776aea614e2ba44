#include "core/fatal.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "core/error_log.h"

namespace mnemara {
namespace {
std::function<void()> fatal_handler;
}

void fatal_exit() {
  if (fatal_handler) fatal_handler();
  std::exit(1);
}

void* xmalloc(std::size_t size) {
  if (void* block = std::malloc(size)) return block;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  if (void* block = std::malloc(size)) return block;
  error_log("Out of memory, cannot allocate %zu bytes.\n", size);
  fatal_exit();
}

void set_fatal_handler(std::function<void()> handler) { fatal_handler = std::move(handler); }

}  // namespace mnemara
