/*
 * Compares a stamp of inode, size and modification time, read by stat, with the last one kept; a
 * missing file gives an empty stamp.
 */
#include "app/queue_file_change.h"

#include <sys/stat.h>

#include <utility>

namespace mnemara::app {
namespace {

// Empty when the file is not there.
std::string file_stamp(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return std::to_string(st.st_ino) + ':' + std::to_string(st.st_size) + ':' +
         std::to_string(st.st_mtim.tv_sec) + '.' + std::to_string(st.st_mtim.tv_nsec);
}

}  // namespace

queue_file_change::queue_file_change(std::string path)
    : path_(std::move(path)), stamp_(file_stamp(path_)) {}

bool queue_file_change::changed() {
  std::string stamp = file_stamp(path_);
  // A missing file reports no change and keeps the old stamp.
  if (stamp == stamp_ || stamp.empty()) return false;
  stamp_ = std::move(stamp);
  return true;
}

}  // namespace mnemara::app
