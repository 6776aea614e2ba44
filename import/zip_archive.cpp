#include "import/zip_archive.h"

#include <zip.h>

#include <array>

#include "import/file_sink.h"

namespace mnemara {

zip_archive::zip_archive(const std::string& path) {
  int code = 0;
  archive_ = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (archive_) return;
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  failure_ = zip_error_strerror(&error);
  zip_error_fini(&error);
}

zip_archive::~zip_archive() {
  if (archive_) zip_discard(archive_);
}

bool zip_archive::has(const std::string& name) const {
  return archive_ && zip_name_locate(archive_, name.c_str(), 0) >= 0;
}

template <typename Sink>
bool zip_archive::read_entry(const std::string& name, std::uint64_t limit, Sink sink) {
  if (!archive_) return false;
  const zip_int64_t index = zip_name_locate(archive_, name.c_str(), 0);
  if (index < 0) {
    failure_ = name + " is missing";
    return false;
  }
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &stat) == 0 &&
      (stat.valid & ZIP_STAT_SIZE) && stat.size > limit) {
    failure_ = name + " is larger than " + std::to_string(limit >> 20) + " MiB";
    return false;
  }
  zip_file_t* file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
  if (!file) {
    failure_ = name + ": " + zip_strerror(archive_);
    return false;
  }
  std::array<char, 1 << 16> buffer;
  std::uint64_t total = 0;
  bool fine = true;
  for (;;) {
    const zip_int64_t got = zip_fread(file, buffer.data(), buffer.size());
    if (got < 0) {
      failure_ = name + ": " + zip_file_strerror(file);
      fine = false;
      break;
    }
    if (got == 0) break;
    total += static_cast<std::uint64_t>(got);
    // The header may lie about the size: the count decides.
    if (total > limit) {
      failure_ = name + " is larger than " + std::to_string(limit >> 20) + " MiB";
      fine = false;
      break;
    }
    if (!sink(buffer.data(), static_cast<std::size_t>(got))) {
      failure_ = name + ": cannot write it out";
      fine = false;
      break;
    }
  }
  zip_fclose(file);
  return fine;
}

std::optional<std::string> zip_archive::read(const std::string& name, std::uint64_t limit) {
  std::string content;
  if (!read_entry(name, limit, [&](const char* bytes, std::size_t size) {
        content.append(bytes, size);
        return true;
      }))
    return std::nullopt;
  return content;
}

bool zip_archive::extract(const std::string& name, const std::filesystem::path& to,
                          std::uint64_t limit) {
  file_sink out(to, failure_);
  if (!out.opened()) return false;
  const bool read = read_entry(
      name, limit, [&](const char* bytes, std::size_t size) { return out.write(bytes, size); });
  return out.close() && read;
}

bool zip_archive::stream(const std::string& name, std::uint64_t limit,
                         const std::function<bool(const char*, std::size_t)>& sink) {
  return read_entry(name, limit, sink);
}

}  // namespace mnemara
