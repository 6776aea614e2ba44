// The members of a package's zip: which collection it holds, the media map
// from member to file name, and a member unpacked.
//
// Current format (`meta` says version 3): meta, collection.anki21b (SQLite
// in zstd frames), collection.anki2 (a placeholder telling older programs
// to update: never read when the other is there), the media files "0", "1",
// ... each in zstd frames, and "media" (zstd over a protobuf list of the
// files' names, see package_blobs.h). Older layouts: no meta (or version 1
// or 2), collection.anki21 or collection.anki2 as plain SQLite, the media
// files as they are, and "media" a JSON object {"0": "name.png", ...}.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "import/zip_archive.h"
#include "platform/bilingual_text.h"

namespace mnemara {

struct read_failure {
  bilingual_text what;  // with a %s for the detail, when it has one
  std::string detail;
};

class package_members {
 public:
  // Failures are said in `language`.
  package_members(const std::string& path, text_language language)
      : zip_(path), language_(language) {}

  // Reads meta and chooses the collection; none when the package is one we
  // read.
  std::optional<read_failure> open();
  const std::string& collection() const { return collection_; }

  bool has(const std::string& member) const { return zip_.has(member); }
  // The member unpacked into `to`, at most `limit` bytes; false with
  // failure() set.
  bool extract(const std::string& member, const std::filesystem::path& to, std::uint64_t limit);
  const std::string& failure() const { return failure_; }

  // File name -> member, from the media map; the first member of a name
  // wins. Empty without a map.
  std::optional<read_failure> media_entries(std::map<std::string, std::string>& entries);

 private:
  bool extract_compressed(const std::string& member, const std::filesystem::path& to,
                          std::uint64_t limit);
  std::optional<std::string> read_whole(const std::string& member, std::uint64_t limit);
  std::string said(const zip_failure& failure) const;
  std::string said(bilingual_text text) const { return in_language(text, language_); }

  zip_archive zip_;
  text_language language_;
  std::string collection_;
  bool compressed_ = false;
  std::string failure_;
};

}  // namespace mnemara
