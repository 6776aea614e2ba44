/*
 * Reads package entries through libzip and turns its error codes into our zip_fault and a message
 * in the language asked. The constructor opens the archive read-only. read, extract and stream all
 * run read_entry, which locates an entry, rejects it by its recorded size, then reads it in 64 KiB
 * pieces into a sink while counting bytes against the limit. Each failure is kept in failure_ with
 * the entry's name, and zip_failure_text turns it into a sentence.
 */
#include "import/zip_archive.h"

#include <zip.h>

#include <array>
#include <cerrno>
#include <fstream>

#include "import/import_texts.h"
#include "platform/system_error_text.h"
#include "session/formatted.h"

namespace mnemara {
namespace {

// Open, read, seek and tell errors concern the file itself; any code not listed counts as damage.
zip_fault fault_of(int libzip_code) {
  switch (libzip_code) {
    case ZIP_ER_OPEN:
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
    case ZIP_ER_TELL:
      return zip_fault::cannot_open;
    case ZIP_ER_NOENT:
      return zip_fault::missing_entry;
    case ZIP_ER_NOZIP:
      return zip_fault::not_a_zip;
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
      return zip_fault::encrypted;
    case ZIP_ER_MULTIDISK:
    case ZIP_ER_COMPNOTSUPP:
    case ZIP_ER_OPNOTSUPP:
      return zip_fault::unsupported;
    case ZIP_ER_MEMORY:
      return zip_fault::out_of_memory;
    default:
      return zip_fault::damaged;
  }
}

}  // namespace

std::string zip_failure_text(const zip_failure& failure, text_language language) {
  const auto text = [language](bilingual_text t) { return in_language(t, language); };
  const char* entry = failure.entry.c_str();
  const std::string system = system_error_text(failure.system_error, language);
  switch (failure.fault) {
    case zip_fault::none:
      return {};
    case zip_fault::cannot_open:
      // Without a system reason, the message names none.
      if (failure.system_error == 0) return text(import_text::zip_unreadable);
      return formatted(text(import_text::zip_cannot_open), system.c_str());
    case zip_fault::not_a_zip:
      return text(import_text::zip_not_a_zip);
    case zip_fault::damaged:
      return failure.entry.empty() ? text(import_text::zip_damaged)
                                   : formatted(text(import_text::zip_entry_damaged), entry);
    case zip_fault::encrypted:
      return formatted(text(import_text::zip_encrypted), entry);
    case zip_fault::unsupported:
      return text(import_text::zip_unsupported);
    case zip_fault::missing_entry:
      return formatted(text(import_text::zip_missing_entry), entry);
    case zip_fault::too_large:
      return formatted(text(import_text::zip_too_large), entry,
                       static_cast<unsigned long long>(failure.limit_mib));
    case zip_fault::cannot_write:
      return formatted(text(import_text::zip_cannot_write), entry, system.c_str());
    case zip_fault::out_of_memory:
      return text(import_text::zip_out_of_memory);
  }
  return {};
}

zip_archive::zip_archive(const std::string& path) {
  int code = 0;
  // Cleared so a stale errno is not reported as this open's reason.
  errno = 0;
  archive_ = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (archive_) return;
  // zip_open keeps the system's reason only in errno.
  const int system_error = errno;
  // A file that is not there is reported as unopenable, with ENOENT as its reason, not as a
  // missing entry.
  if (code == ZIP_ER_NOENT)
    fail(zip_fault::cannot_open, {}, ENOENT);
  else
    fail(fault_of(code), {}, system_error);
}

bool zip_archive::fail(zip_fault fault, const std::string& entry, int system_error) {
  failure_ = {fault, entry, 0, system_error};
  return false;
}

bool zip_archive::fail_too_large(const std::string& entry, std::uint64_t limit) {
  // The limit is kept in MiB for the message: 67,108,864 bytes gives 64.
  failure_ = {zip_fault::too_large, entry, limit >> 20, 0};
  return false;
}

zip_archive::~zip_archive() {
  // zip_discard closes without writing any changes back to the package.
  if (archive_) zip_discard(archive_);
}

bool zip_archive::has(const std::string& name) const {
  return archive_ && zip_name_locate(archive_, name.c_str(), 0) >= 0;
}

template <typename Sink>
bool zip_archive::read_entry(const std::string& name, std::uint64_t limit, Sink sink) {
  // An archive that failed to open keeps the constructor's failure.
  if (!archive_) return false;
  const zip_int64_t index = zip_name_locate(archive_, name.c_str(), 0);
  if (index < 0) return fail(zip_fault::missing_entry, name);
  zip_stat_t stat;
  zip_stat_init(&stat);
  // A recorded size over the limit stops before any data is read; a missing or unread size leaves
  // it to the count below.
  if (zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &stat) == 0 &&
      (stat.valid & ZIP_STAT_SIZE) && stat.size > limit) {
    return fail_too_large(name, limit);
  }
  zip_file_t* file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
  if (!file) return fail(fault_of(zip_error_code_zip(zip_get_error(archive_))), name);
  std::array<char, 1 << 16> buffer;
  std::uint64_t total = 0;
  bool fine = true;
  for (;;) {
    const zip_int64_t got = zip_fread(file, buffer.data(), buffer.size());
    if (got < 0) {
      // An entry's read error is its data's fault, not the file's.
      const zip_fault fault = fault_of(zip_error_code_zip(zip_file_get_error(file)));
      fine = fail(fault == zip_fault::cannot_open ? zip_fault::damaged : fault, name);
      break;
    }
    // zip_fread returns 0 at the end of the entry.
    if (got == 0) break;
    total += static_cast<std::uint64_t>(got);
    // The header may lie about the size: the count decides.
    if (total > limit) {
      fine = fail_too_large(name, limit);
      break;
    }
    if (!sink(buffer.data(), static_cast<std::size_t>(got))) {
      // For extract, errno carries the failed write's reason.
      fine = fail(zip_fault::cannot_write, name, errno);
      break;
    }
  }
  // Closed on every path out of the loop.
  zip_fclose(file);
  return fine;
}

std::optional<std::string> zip_archive::read(const std::string& name, std::uint64_t limit) {
  std::string content;
  // The whole entry builds up in memory, so limit bounds its size; on failure the partial content
  // is dropped.
  if (!read_entry(name, limit, [&](const char* bytes, std::size_t size) {
        content.append(bytes, size);
        return true;
      }))
    return std::nullopt;
  return content;
}

bool zip_archive::extract(const std::string& name, const std::filesystem::path& to,
                          std::uint64_t limit) {
  errno = 0;
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  if (!out) return fail(zip_fault::cannot_write, name, errno);
  const bool read = read_entry(name, limit, [&](const char* bytes, std::size_t size) {
    out.write(bytes, static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
  });
  // Closing flushes, and the check after it catches a flush that failed; a failed read keeps its
  // own failure.
  out.close();
  if (read && !out) return fail(zip_fault::cannot_write, name, errno);
  return read;
}

bool zip_archive::stream(const std::string& name, std::uint64_t limit,
                         const std::function<bool(const char*, std::size_t)>& sink) {
  // The std::function is passed on as the sink type itself.
  return read_entry(name, limit, sink);
}

}  // namespace mnemara
