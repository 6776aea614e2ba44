/*
 * Checks one process-wide fault before each durable-write step. set_file_fault stores a step and a
 * countdown. Each matching call decrements it, and the call that brings it to zero fails with
 * errno set and disarms the fault.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace mnemara::platform {
namespace detail {

bool file_fault_armed = false;

namespace {
file_step fault_step = file_step::write;
int calls_left = 0;
bool fault_fired = false;
}  // namespace

bool take_file_fault(file_step step) {
  // Other steps return before the decrement: with set_file_fault(write, 3), two writes pass and
  // the third fails, whatever flushes come between.
  if (step != fault_step || --calls_left > 0) return false;
  file_fault_armed = false;
  fault_fired = true;
  errno = step == file_step::write ? ENOSPC : EIO;
  return true;
}

}  // namespace detail

void set_file_fault(file_step step, int nth) {
  detail::fault_step = step;
  detail::calls_left = nth;
  detail::fault_fired = false;
  detail::file_fault_armed = nth > 0;
}

void clear_file_fault() {
  detail::file_fault_armed = false;
  detail::fault_fired = false;
}

bool file_fault_fired() { return detail::fault_fired; }

bool write_bytes(std::FILE* file, const void* bytes, std::size_t n) {
  if (file_fault_due(file_step::write)) return false;
  return std::fwrite(bytes, 1, n, file) == n;
}

bool flush_to_storage(std::FILE* file) {
  if (file_fault_due(file_step::flush) || std::fflush(file) != 0) return false;
  if (file_fault_due(file_step::fsync)) return false;
  return ::fsync(::fileno(file)) == 0;
}

bool close_stream(std::FILE* file) {
  const bool failing = file_fault_due(file_step::close);
  // The stream is closed even when the fault is due, and errno is set after fclose so fclose
  // cannot overwrite it.
  if (std::fclose(file) != 0) return false;
  if (failing) errno = EIO;
  return !failing;
}

bool rename_over(const std::string& from, const std::string& to) {
  if (file_fault_due(file_step::rename)) return false;
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool sync_parent_directory(const std::string& path) {
  const auto slash = path.find_last_of('/');
  // For "a/b" the directory is "a/"; for a bare name it is the current one.
  const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

}  // namespace mnemara::platform
