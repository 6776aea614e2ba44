/*
 * Chooses names for imported media files without overwriting anything, then copies them in one
 * pass. place() caches each package name's choice. choose() tries the name and then numbered
 * variants, reusing an existing file with identical bytes, or otherwise claiming a free name and
 * queueing a copy. copy_all() performs the queued copies and removes its own copies on failure.
 */
#include "import/media_files.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <system_error>

namespace mnemara {
namespace {

// Compares the sizes first and then 64 KiB blocks; a file_size error counts as different, so that
// name is passed over rather than reused.
bool same_bytes(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  const auto size_a = std::filesystem::file_size(a, error);
  if (error) return false;
  const auto size_b = std::filesystem::file_size(b, error);
  if (error || size_a != size_b) return false;
  std::ifstream in_a(a, std::ios::binary);
  std::ifstream in_b(b, std::ios::binary);
  std::array<char, 1 << 16> buffer_a;
  std::array<char, 1 << 16> buffer_b;
  while (in_a && in_b) {
    in_a.read(buffer_a.data(), buffer_a.size());
    in_b.read(buffer_b.data(), buffer_b.size());
    if (in_a.gcount() != in_b.gcount() ||
        !std::equal(buffer_a.begin(), buffer_a.begin() + in_a.gcount(), buffer_b.begin()))
      return false;
  }
  return in_a.eof() && in_b.eof();
}

std::string numbered(const std::string& name, int number) {
  const std::size_t dot = name.rfind('.');
  // With no dot, or only a leading one, the number goes at the end: "a.mp3" with 2 gives "a-2.mp3"
  // and ".hidden" gives ".hidden-2".
  const std::size_t stem = dot == std::string::npos || dot == 0 ? name.size() : dot;
  return name.substr(0, stem) + "-" + std::to_string(number) + name.substr(stem);
}

}  // namespace

bool is_safe_media_name(std::string_view name) {
  if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
  if (name.size() > 1 && name[1] == ':') return false;  // a drive, never played
  for (const char c : name) {
    if (c == '/' || c == '\\' || c == '<' || c == '>' || static_cast<unsigned char>(c) < 0x20)
      return false;
  }
  return true;
}

media_placement::media_placement(std::filesystem::path media_folder)
    : folder_(std::move(media_folder)) {}

std::optional<std::string> media_placement::place(const std::string& name,
                                                  const std::filesystem::path& source) {
  // Only successful choices are cached, so after a failure a later call for the same name tries
  // again.
  if (const auto known = placed_.find(name); known != placed_.end()) return known->second;
  std::optional<std::string> chosen = choose(name, source);
  if (chosen) placed_.emplace(name, *chosen);
  return chosen;
}

std::optional<std::string> media_placement::choose(const std::string& name,
                                                   const std::filesystem::path& source) {
  for (int number = 1; number < 1000; ++number) {
    std::string candidate = number == 1 ? name : numbered(name, number);
    // Names queued by this import are skipped even though nothing is on disk yet, so two package
    // files never get one new name.
    if (claimed_.contains(candidate)) continue;
    std::error_code error;
    const std::filesystem::path target = folder_ / candidate;
    if (std::filesystem::exists(target, error)) {
      // An identical existing file needs no copy and is not claimed, so another identical source
      // may reuse it as well.
      if (same_bytes(target, source)) return candidate;
      continue;
    }
    if (error) return std::nullopt;
    claimed_.emplace(candidate, name);
    copies_.push_back({source, candidate});
    return candidate;
  }
  return std::nullopt;
}

std::optional<media_copy_failure> media_placement::copy_all() const {
  if (copies_.empty()) return std::nullopt;
  std::error_code error;
  std::filesystem::create_directories(folder_, error);
  std::vector<std::filesystem::path> done;
  for (const pending_copy& copy : copies_) {
    const std::filesystem::path target = folder_ / copy.name;
    // copy_options::none fails on an existing file: nothing is overwritten.
    if (!std::filesystem::copy_file(copy.source, target, std::filesystem::copy_options::none,
                                    error)) {
      const int why = error.value();
      // A part written before the failure is ours; a file that was there is not.
      if (error != std::errc::file_exists) done.push_back(target);
      // Removal errors are ignored; the reported code was already saved in `why` before `error`
      // was reused here.
      for (const std::filesystem::path& copied : done) std::filesystem::remove(copied, error);
      return media_copy_failure{copy.name, folder_.string(), why};
    }
    done.push_back(target);
  }
  return std::nullopt;
}

}  // namespace mnemara
