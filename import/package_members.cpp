/*
 * Opens a package's zip and unpacks its members, either plain or through zstd, depending on the
 * layout. open() must run first: it refuses packages that are damaged, newer than version 3 or
 * hold no collection. It also chooses the collection member and sets compressed_ from it, which
 * then decides how extract, read_whole and media_entries treat every other member. Failures from
 * the zip and the decoder are turned into text in language_ and kept in failure_ for the caller to
 * read after a false or empty result.
 */
#include "import/package_members.h"

#include <cerrno>
#include <nlohmann/json.hpp>
#include <vector>

#include "import/file_sink.h"
#include "import/import_texts.h"
#include "import/package_blobs.h"
#include "import/zstd_stream.h"
#include "session/formatted.h"

namespace mnemara {
namespace {

// Caps in bytes: meta at 1 MiB and the media list at 64 MiB. current_version is the newest format
// accepted.
constexpr std::uint64_t meta_limit = std::uint64_t{1} << 20;
constexpr std::uint64_t media_list_limit = std::uint64_t{64} << 20;
constexpr std::uint64_t current_version = 3;

// {"0": "cat.jpg", ...}; none with `failure` set when it is no such object.
std::optional<std::vector<std::pair<std::string, std::string>>> json_media_map(
    const std::string& json, text_language language, std::string& failure) {
  const nlohmann::json parsed = nlohmann::json::parse(json, nullptr, false);
  if (!parsed.is_object()) {
    failure = in_language(import_text::media_list_not_names, language);
    return std::nullopt;
  }
  std::vector<std::pair<std::string, std::string>> map;  // member, name
  // nlohmann::json's default object orders its keys as strings, so "10" comes before "2";
  // media_entries keeps the first member of a name in that order.
  for (const auto& [member, name] : parsed.items()) {
    if (!name.is_string()) {
      failure = formatted(in_language(import_text::media_entry_nameless, language), member.c_str());
      return std::nullopt;
    }
    map.emplace_back(member, name.get<std::string>());
  }
  return map;
}

// The protobuf list: its entries' positions are the members' names.
std::optional<std::vector<std::pair<std::string, std::string>>> protobuf_media_map(
    const std::string& list, text_language language, std::string& failure) {
  std::string damage;
  const std::optional<std::vector<std::string>> names = media_names(list, damage);
  // The protobuf decoder's own damage text goes unused; the refusal says only that the list is not
  // a list of names.
  if (!names) {
    failure = in_language(import_text::media_list_not_names, language);
    return std::nullopt;
  }
  std::vector<std::pair<std::string, std::string>> map;
  // Position i is member "i": names ["a.png", "b.mp3"] give {"0", "a.png"} and {"1", "b.mp3"}.
  for (std::size_t i = 0; i < names->size(); ++i) map.emplace_back(std::to_string(i), (*names)[i]);
  return map;
}

// Why a compressed member did not unpack, in the zip's terms: past its cap,
// not written out, or damaged.
zip_failure decode_failure(const std::string& member, const zstd_stream& decoder,
                           std::uint64_t limit, int write_error) {
  // The size check comes first, so a decode stopped at its cap reads as too large. limit >> 20
  // gives the cap in MiB, 256 for 256 << 20.
  if (decoder.decoded() > limit) return {zip_fault::too_large, member, limit >> 20};
  if (write_error != 0) return {zip_fault::cannot_write, member, 0, write_error};
  return {zip_fault::damaged, member};
}

}  // namespace

std::string package_members::said(const zip_failure& failure) const {
  return zip_failure_text(failure, language_);
}

std::optional<read_failure> package_members::open() {
  // The zip may already have failed when it was constructed, before any member was asked for.
  if (zip_.failed()) return read_failure{import_text::damaged_package, said(zip_.failure())};
  std::uint64_t version = 0;
  // Without meta the version stays 0, which marks the older layouts.
  if (zip_.has("meta")) {
    const std::optional<std::string> meta = zip_.read("meta", meta_limit);
    if (!meta) return read_failure{import_text::damaged_package, said(zip_.failure())};
    std::string why;
    const std::optional<std::uint64_t> read = package_version(*meta, why);
    // The decoder's detail in `why` is replaced by a plain "meta is damaged".
    if (!read)
      return read_failure{import_text::damaged_package,
                          said(zip_failure{zip_fault::damaged, "meta"})};
    version = *read;
  }
  if (version > current_version)
    return read_failure{import_text::newer_format, std::to_string(version)};
  // Tried in this order, so collection.anki21b wins over the collection.anki2 placeholder that
  // sits beside it.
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
  // Before open() compressed_ is false, so members would be copied out raw.
  if (compressed_) return extract_compressed(member, to, limit);
  if (zip_.extract(member, to, limit)) return true;
  failure_ = said(zip_.failure());
  return false;
}

bool package_members::extract_compressed(const std::string& member, const std::filesystem::path& to,
                                         std::uint64_t limit) {
  // Cleared so that the errno read after file_sink fails is one its opening set.
  errno = 0;
  file_sink out(to);
  if (!out.opened()) {
    failure_ = said(zip_failure{zip_fault::cannot_write, member, 0, errno});
    return false;
  }
  int write_error = 0;
  zstd_stream decoder(limit, [&](const char* bytes, std::size_t size) {
    if (out.write(bytes, size)) return true;
    // EIO stands in when the sink's write failed without setting errno, so the failure always
    // carries an error number.
    write_error = errno != 0 ? errno : EIO;
    return false;
  });
  // Compressed, a member is no larger than unpacked (give or take headers).
  const bool read = zip_.stream(member, limit, [&](const char* bytes, std::size_t size) {
    return decoder.feed(bytes, size);
  });
  // finish() runs only after the whole member was fed, so a truncated zstd frame is still caught
  // as damage.
  const bool decoded = read && decoder.finish();
  // A failed close can lose buffered bytes, so it counts as a write error even after every write
  // succeeded.
  if (decoded && !out.close()) write_error = errno != 0 ? errno : EIO;
  if (decoded && write_error == 0) return true;
  // The decoder's refusal comes first: the zip then only saw its sink stop.
  failure_ = said(decoder.failure().empty() && zip_.failed()
                      ? zip_.failure()
                      : decode_failure(member, decoder, limit, write_error));
  return false;
}

std::optional<std::string> package_members::read_whole(const std::string& member,
                                                       std::uint64_t limit) {
  std::optional<std::string> bytes = zip_.read(member, limit);
  if (!bytes) {
    failure_ = said(zip_.failure());
    return std::nullopt;
  }
  // Without compression the zip's cap already bounds the result.
  if (!compressed_) return bytes;
  std::string decoded;
  std::string why;
  if (!zstd_decode(*bytes, limit, decoded, why)) {
    // zstd_decode may stop with `decoded` already past the cap; that case is reported as too large
    // and every other case as damaged.
    const bool too_large = decoded.size() > limit;
    failure_ = said(too_large ? zip_failure{zip_fault::too_large, member, limit >> 20}
                              : zip_failure{zip_fault::damaged, member});
    return std::nullopt;
  }
  return decoded;
}

std::optional<read_failure> package_members::media_entries(
    std::map<std::string, std::string>& entries) {
  // A package without a media member has no media; that is not a failure, and `entries` stays as
  // it was.
  if (!zip_.has("media")) return std::nullopt;
  const std::optional<std::string> list = read_whole("media", media_list_limit);
  // failure_, set by read_whole, becomes the detail.
  if (!list) return read_failure{import_text::damaged_package, failure_};
  std::string why;
  // The layout that compressed the collection also chose the list format: protobuf for anki21b,
  // JSON otherwise.
  const auto map = compressed_ ? protobuf_media_map(*list, language_, why)
                               : json_media_map(*list, language_, why);
  if (!map) return read_failure{import_text::damaged_media_list, why};
  // emplace never overwrites, so when two members carry one file name the earlier one in the map's
  // order is kept.
  for (const auto& [member, name] : *map) entries.emplace(name, member);
  return std::nullopt;
}

}  // namespace mnemara
