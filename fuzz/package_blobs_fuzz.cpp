// Any bytes as each protobuf blob of a current-layout package (meta, the
// media list, a note type's, a template's, any other config) and as zstd
// frames: decoded or refused with a reason, never a crash, an overread or
// more output than the cap.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "import/package_blobs.h"
#include "import/zstd_stream.h"

namespace {

constexpr std::uint64_t cap = std::uint64_t{1} << 20;

// A decoder either gives a value or says why not.
template <typename Result>
void check(const Result& result, const std::string& failure) {
  if (static_cast<bool>(result) == !failure.empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mnemara;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string failure;
  check(package_version(bytes, failure), failure);
  failure.clear();
  const auto names = media_names(bytes, failure);
  check(names, failure);
  // Every name is a slice of the input's bytes.
  std::size_t named = 0;
  if (names)
    for (const std::string& name : *names) named += name.size();
  if (named > size) std::abort();
  failure.clear();
  check(is_cloze_notetype(bytes, failure), failure);
  failure.clear();
  const auto formats = card_template(bytes, failure);
  check(formats, failure);
  if (formats && formats->front.size() + formats->back.size() > size) std::abort();
  failure.clear();
  if (is_message(bytes, failure) == !failure.empty()) std::abort();

  std::string out;
  failure.clear();
  const bool decoded = zstd_decode(bytes, cap, out, failure);
  if (decoded == !failure.empty() || out.size() > cap) std::abort();
  return 0;
}
