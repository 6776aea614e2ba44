// The folder browser's view of the file system, without widgets: the
// subfolders of a folder, and the folders from the root down to a path.
#pragma once

#include <string>
#include <vector>

namespace mnemara {

// Names of the folders inside `path`, hidden ones too, sorted
// case-insensitively; none when `path` cannot be listed.
std::vector<std::string> subfolder_names(const std::string& path);

// The folder names from the root down to `path`, made absolute against the
// working directory: "/home/ann/db/" gives {"home", "ann", "db"}.
std::vector<std::string> path_steps(const std::string& path);

// The longest leading part of `steps` that names an existing folder.
std::vector<std::string> existing_steps(const std::vector<std::string>& steps);

// The path of the folder `steps` below the root, ending in "/": {} gives "/".
std::string full_path(const std::vector<std::string>& steps);

}  // namespace mnemara
