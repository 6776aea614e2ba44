// A zip file read through libzip, each entry no larger than its caller
// allows whatever its header claims: a zip bomb stops at the limit.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

struct zip;

namespace mnemara {

class zip_archive {
 public:
  // Opens the file with libzip's consistency checks; failed() tells.
  explicit zip_archive(const std::string& path);
  ~zip_archive();
  zip_archive(const zip_archive&) = delete;
  zip_archive& operator=(const zip_archive&) = delete;

  // Why the file could not be opened or an entry not read; empty when fine.
  const std::string& failure() const { return failure_; }
  bool failed() const { return !failure_.empty(); }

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

  ::zip* archive_ = nullptr;
  std::string failure_;
};

}  // namespace mnemara
