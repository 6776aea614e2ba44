// Writing files durably, and the seam through which tests make a step fail:
// every save writes, flushes, forces to storage, closes and renames through
// these functions, so a test can fail the Nth of any step on the real code.
#pragma once

#include <cstdio>
#include <string>

namespace mnemara::platform {

enum class file_step { write, flush, fsync, close, rename };

// Writes all n bytes; false (errno set) when any is not written.
bool write_bytes(std::FILE* file, const void* bytes, std::size_t n);

// Flushes the stream and forces the file's data to storage.
bool flush_to_storage(std::FILE* file);

// Closes the stream, also when it fails; false (errno set) on failure.
bool close_stream(std::FILE* file);

// Moves from over to, replacing to atomically; false (errno set) on failure.
bool rename_over(const std::string& from, const std::string& to);

// Forces the directory entry of path (a rename into it) to storage.
bool sync_parent_directory(const std::string& path);

// ---- Fault injection, for tests -------------------------------------------

// Makes the nth call of `step` from now on fail once (n counts from 1), as
// a full disk (write) or an I/O error (the others) would: nothing is
// written, flushed or renamed, a stream is still closed. One fault is armed
// at a time; not for use while other threads write files.
void set_file_fault(file_step step, int nth);
void clear_file_fault();
// Whether the armed fault has happened.
bool file_fault_fired();

// Arms a fault for one scope.
class file_fault_scope {
 public:
  file_fault_scope(file_step step, int nth) { set_file_fault(step, nth); }
  ~file_fault_scope() { clear_file_fault(); }
  file_fault_scope(const file_fault_scope&) = delete;
  file_fault_scope& operator=(const file_fault_scope&) = delete;

  bool fired() const { return file_fault_fired(); }
};

namespace detail {
extern bool file_fault_armed;
bool take_file_fault(file_step step);
}  // namespace detail

// True when this call of step is to fail; a single branch while no fault is
// armed.
inline bool file_fault_due(file_step step) {
  return detail::file_fault_armed && detail::take_file_fault(step);
}

}  // namespace mnemara::platform
