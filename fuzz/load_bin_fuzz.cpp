// Any bytes as elements.bin: load_bin must load or refuse them, never crash,
// overrun or hang.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/binary_file.h"
#include "core/category_tree.h"
#include "core/database.h"
#include "core/fatal.h"

namespace {

struct fatal_path {};

const std::string& scratch_file() {
  static const std::string path = "/tmp/mnemara-fuzz-" + std::to_string(getpid()) + ".bin";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mnemara;
  std::FILE* file = std::fopen(scratch_file().c_str(), "wb");
  if (!file) return 0;
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);

  // The one fatal path (an overlong category name) must end the load, not
  // the fuzzer.
  set_fatal_handler([] { throw fatal_path{}; });
  try {
    load_bin(scratch_file());
  } catch (const fatal_path&) {
  }
  set_fatal_handler({});
  erase_memory_after_ll();
  free_categories();
  std::remove(scratch_file().c_str());
  return 0;
}
