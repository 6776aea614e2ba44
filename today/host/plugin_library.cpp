/*
 * Tries libmnemaratoday.so beside the executable, then under the install library directory next to
 * it, then through the loader's own search, and binds the three exports; any missing export closes
 * the handle and fails the load.
 */
#include "today/host/plugin_library.h"

#include <dlfcn.h>

#include <filesystem>
#include <vector>

namespace mnemara::today {
namespace {

constexpr const char* library_name = "libmnemaratoday.so";

std::vector<std::string> candidate_paths() {
  std::error_code error;
  // When /proc/self/exe cannot be read, only the bare name is tried.
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  std::vector<std::string> paths;
  if (!error) {
    const std::filesystem::path dir = executable.parent_path();
    paths.push_back((dir / library_name).string());
    paths.push_back((dir / ".." / MNEMARA_INSTALL_LIBDIR / library_name).string());
  }
  paths.push_back(library_name);
  return paths;
}

void* open_first(std::string& error) {
  for (const std::string& path : candidate_paths()) {
    // RTLD_NOW makes unresolved symbols fail here rather than at first call; RTLD_LOCAL keeps the
    // library's symbols out of later lookups.
    if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
    // dlerror is read after each failed try, as it reports and clears the latest failure.
    const char* why = dlerror();
    // A library that exists but does not load says more than a missing one.
    if (why && (error.empty() || std::filesystem::exists(path))) error = why;
  }
  return nullptr;
}

template <typename Function>
bool resolve(void* handle, const char* name, Function& function, std::string& error) {
  function = reinterpret_cast<Function>(dlsym(handle, name));
  if (function == nullptr) error = std::string(library_name) + " does not export " + name;
  return function != nullptr;
}

}  // namespace

std::optional<plugin_library> plugin_library::load(std::string& error) {
  void* handle = open_first(error);
  if (handle == nullptr) return std::nullopt;
  plugin_library plugin;
  // The || chain stops at the first missing export, so error names only that one.
  if (!resolve(handle, initialize_custom_item_name, plugin.initialize_custom_item, error) ||
      !resolve(handle, options_dialog_proc_name, plugin.options_dialog_proc, error) ||
      !resolve(handle, item_line_name, plugin.item_line, error)) {
    dlclose(handle);
    return std::nullopt;
  }
  return plugin;
}

}  // namespace mnemara::today
