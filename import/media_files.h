// The media files of an import, placed into the data directory's media/
// folder: a file is never overwritten, and one that is there already with
// the same bytes is used as it is, so a second import copies nothing.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mnemara {

// A file name a package may use: no folder, no "..", nothing that would end
// our media tags or name a drive, no control bytes, at most 255 bytes.
bool is_safe_media_name(std::string_view name);

struct media_copy_failure {
  std::string name;
  std::string folder;
  int system_error = 0;
};

class media_placement {
 public:
  explicit media_placement(std::filesystem::path media_folder);

  // The name under media/ for the file `source`, called `name` in the
  // package: that name when it is free or holds the same bytes, else
  // "stem-2.ext", "stem-3.ext", ...; none when no name up to 999 is free.
  std::optional<std::string> place(const std::string& name, const std::filesystem::path& source);

  // Copies what place() chose to copy; on a failure removes the files it
  // copied and says which file failed and why.
  std::optional<media_copy_failure> copy_all() const;
  std::size_t copies() const { return copies_.size(); }

 private:
  struct pending_copy {
    std::filesystem::path source;
    std::string name;
  };
  std::optional<std::string> choose(const std::string& name, const std::filesystem::path& source);

  std::filesystem::path folder_;
  std::map<std::string, std::string> placed_;   // package name -> our name
  std::map<std::string, std::string> claimed_;  // our new names -> package name
  std::vector<pending_copy> copies_;
};

}  // namespace mnemara
