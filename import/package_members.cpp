#include "import/package_members.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "import/file_sink.h"
#include "import/import_texts.h"
#include "import/package_blobs.h"
#include "import/zstd_stream.h"

namespace mnemara {
namespace {

constexpr std::uint64_t meta_limit = std::uint64_t{1} << 20;
constexpr std::uint64_t media_list_limit = std::uint64_t{64} << 20;
constexpr std::uint64_t current_version = 3;

// {"0": "cat.jpg", ...}; none with `failure` set when it is no such object.
std::optional<std::vector<std::pair<std::string, std::string>>> json_media_map(
    const std::string& json, std::string& failure) {
  const nlohmann::json parsed = nlohmann::json::parse(json, nullptr, false);
  if (!parsed.is_object()) {
    failure = "not a JSON object";
    return std::nullopt;
  }
  std::vector<std::pair<std::string, std::string>> map;  // member, name
  for (const auto& [member, name] : parsed.items()) {
    if (!name.is_string()) {
      failure = "entry " + member + " has no file name";
      return std::nullopt;
    }
    map.emplace_back(member, name.get<std::string>());
  }
  return map;
}

// The protobuf list: its entries' positions are the members' names.
std::optional<std::vector<std::pair<std::string, std::string>>> protobuf_media_map(
    const std::string& list, std::string& failure) {
  const std::optional<std::vector<std::string>> names = media_names(list, failure);
  if (!names) return std::nullopt;
  std::vector<std::pair<std::string, std::string>> map;
  for (std::size_t i = 0; i < names->size(); ++i) map.emplace_back(std::to_string(i), (*names)[i]);
  return map;
}

}  // namespace

std::optional<read_failure> package_members::open() {
  if (zip_.failed()) return read_failure{import_text::damaged_package, zip_.failure()};
  std::uint64_t version = 0;
  if (zip_.has("meta")) {
    const std::optional<std::string> meta = zip_.read("meta", meta_limit);
    if (!meta) return read_failure{import_text::damaged_package, zip_.failure()};
    std::string why;
    const std::optional<std::uint64_t> read = package_version(*meta, why);
    if (!read) return read_failure{import_text::damaged_package, "meta: " + why};
    version = *read;
  }
  if (version > current_version)
    return read_failure{import_text::newer_format, std::to_string(version)};
  for (const char* name : {"collection.anki21b", "collection.anki21", "collection.anki2"}) {
    if (zip_.has(name)) {
      collection_ = name;
      break;
    }
  }
  if (collection_.empty()) return read_failure{import_text::no_collection, {}};
  // Its members are compressed as its collection is.
  compressed_ = collection_ == "collection.anki21b";
  return std::nullopt;
}

bool package_members::extract(const std::string& member, const std::filesystem::path& to,
                              std::uint64_t limit) {
  if (compressed_) return extract_compressed(member, to, limit);
  if (zip_.extract(member, to, limit)) return true;
  failure_ = zip_.failure();
  return false;
}

bool package_members::extract_compressed(const std::string& member, const std::filesystem::path& to,
                                         std::uint64_t limit) {
  file_sink out(to, failure_);
  if (!out.opened()) return false;
  zstd_stream decoder(limit,
                      [&](const char* bytes, std::size_t size) { return out.write(bytes, size); });
  // Compressed, a member is no larger than unpacked (give or take headers).
  const bool read = zip_.stream(member, limit, [&](const char* bytes, std::size_t size) {
    return decoder.feed(bytes, size);
  });
  const bool decoded = read && decoder.finish();
  if (out.close() && decoded) return true;
  failure_ = member + ": " + (!decoder.failure().empty() ? decoder.failure() : zip_.failure());
  return false;
}

std::optional<std::string> package_members::read_whole(const std::string& member,
                                                       std::uint64_t limit) {
  std::optional<std::string> bytes = zip_.read(member, limit);
  if (!bytes) {
    failure_ = zip_.failure();
    return std::nullopt;
  }
  if (!compressed_) return bytes;
  std::string decoded;
  if (!zstd_decode(*bytes, limit, decoded, failure_)) {
    failure_ = member + ": " + failure_;
    return std::nullopt;
  }
  return decoded;
}

std::optional<read_failure> package_members::media_entries(
    std::map<std::string, std::string>& entries) {
  if (!zip_.has("media")) return std::nullopt;
  const std::optional<std::string> list = read_whole("media", media_list_limit);
  if (!list) return read_failure{import_text::damaged_package, failure_};
  std::string why;
  const auto map = compressed_ ? protobuf_media_map(*list, why) : json_media_map(*list, why);
  if (!map) return read_failure{import_text::damaged_media_list, why};
  for (const auto& [member, name] : *map) entries.emplace(name, member);
  return std::nullopt;
}

}  // namespace mnemara
