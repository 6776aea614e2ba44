// Whether queue.txt changed since it was last looked at. The watch on its
// folder fires for the database's own saves too, and a rename replaces the
// file, so the file's identity, size and modification time decide.
#pragma once

#include <string>

namespace mnemara::app {

class queue_file_change {
 public:
  // Takes the file's first stamp.
  explicit queue_file_change(std::string path);

  const std::string& path() const { return path_; }
  // The file was there at the last look that found it changed, or at the first.
  bool seen() const { return !stamp_.empty(); }
  // True when the file is there and differs from the last stamp, which it
  // then replaces.
  bool changed();

 private:
  std::string path_;
  std::string stamp_;
};

}  // namespace mnemara::app
