// Running out of memory ends the program one way, wherever it happens.
#include "core/fatal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <new>
#include <string_view>

#include "core/error_log.h"

namespace mnemara {
namespace {

// Volatile, so that the compiler can neither see the size nor drop the call.
volatile std::size_t impossible_size = ~std::size_t{0} / 2;

[[gnu::noinline]] void allocate_the_impossible() {
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer's allocator aborts on a failed new instead of calling
  // the handler, so there the handler is called as the allocator would.
  std::get_new_handler()();
#else
  void* block = ::operator new(impossible_size);
  std::printf("allocated %p\n", block);
#endif
}

TEST(out_of_memory, AFailedAllocationLogsTheFatalLineAndExitsWithOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        set_log_mirror([](std::string_view message) {
          std::fwrite(message.data(), 1, message.size(), stderr);
        });
        install_out_of_memory_handler();
        allocate_the_impossible();
      },
      ::testing::ExitedWithCode(1), "FATAL ERROR: out of memory\n");
}

}  // namespace
}  // namespace mnemara
