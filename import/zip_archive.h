// A zip file read through libzip, each entry no larger than its caller
// allows whatever its header claims: a zip bomb stops at the limit.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/bilingual_text.h"

struct zip;

namespace mnemara {

// Why a package or one of its entries could not be read, in our own terms:
// libzip's messages are English only.
enum class zip_fault {
  none,
  cannot_open,  // the file itself (system_error says why)
  not_a_zip,
  damaged,  // the archive's directory or an entry's data
  encrypted,
  unsupported,  // a compression or feature libzip cannot read
  missing_entry,
  too_large,     // larger than limit_mib
  cannot_write,  // extracting: system_error says why
  out_of_memory,
};

struct zip_failure {
  zip_fault fault = zip_fault::none;
  std::string entry;  // empty: the archive as a whole
  std::uint64_t limit_mib = 0;
  int system_error = 0;
  bool operator==(const zip_failure&) const = default;
};

// One short phrase for a person, in the language asked.
std::string zip_failure_text(const zip_failure& failure, text_language language);

class zip_archive {
 public:
  // Opens the file with libzip's consistency checks; failed() tells.
  explicit zip_archive(const std::string& path);
  ~zip_archive();
  zip_archive(const zip_archive&) = delete;
  zip_archive& operator=(const zip_archive&) = delete;

  // Why the file could not be opened or the last entry not read.
  const zip_failure& failure() const { return failure_; }
  bool failed() const { return failure_.fault != zip_fault::none; }

  bool has(const std::string& name) const;
  // The whole entry, none (with failure() set) when it is damaged, larger
  // than `limit` bytes or missing.
  std::optional<std::string> read(const std::string& name, std::uint64_t limit);
  // The same into a new file.
  bool extract(const std::string& name, const std::filesystem::path& to, std::uint64_t limit);
  // The same in pieces to `sink`, which may stop it by returning false.
  bool stream(const std::string& name, std::uint64_t limit,
              const std::function<bool(const char*, std::size_t)>& sink);

 private:
  template <typename Sink>
  bool read_entry(const std::string& name, std::uint64_t limit, Sink sink);
  bool fail(zip_fault fault, const std::string& entry, int system_error = 0);
  bool fail_too_large(const std::string& entry, std::uint64_t limit);

  ::zip* archive_ = nullptr;
  zip_failure failure_;
};

}  // namespace mnemara
