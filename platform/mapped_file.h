// A whole file's bytes, read-only: mapped when the system can, read into
// memory when it cannot (a pipe, a special file).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace mnemara::platform {

class mapped_file {
 public:
  mapped_file() = default;
  ~mapped_file();
  mapped_file(const mapped_file&) = delete;
  mapped_file& operator=(const mapped_file&) = delete;

  // False when the file cannot be opened or read.
  bool open(const std::string& path);

  const unsigned char* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  void release();

  const unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
  void* mapping_ = nullptr;
  std::vector<unsigned char> copy_;
};

}  // namespace mnemara::platform
