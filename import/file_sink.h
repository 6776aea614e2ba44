// A new file written piece by piece: where an unpacked member goes.
#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>

namespace mnemara {

class file_sink {
 public:
  // Says why in `failure` when the file cannot be made.
  file_sink(const std::filesystem::path& to, std::string& failure)
      : out_(to, std::ios::binary | std::ios::trunc) {
    if (!out_) failure = "cannot write " + to.string();
  }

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
