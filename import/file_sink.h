// A new file written piece by piece: where an unpacked member goes.
#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>

namespace mnemara {

class file_sink {
 public:
  // opened() tells whether the file could be made (errno says why not).
  explicit file_sink(const std::filesystem::path& to)
      : out_(to, std::ios::binary | std::ios::trunc) {}

  bool opened() const { return static_cast<bool>(out_); }
  // False once a write failed.
  bool write(const char* bytes, std::size_t size) {
    out_.write(bytes, static_cast<std::streamsize>(size));
    return static_cast<bool>(out_);
  }
  // True when everything reached the file.
  bool close() {
    out_.close();
    return static_cast<bool>(out_);
  }

 private:
  std::ofstream out_;
};

}  // namespace mnemara
