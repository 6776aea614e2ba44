// mnemara export-xml: the database of a data directory as elements.xml text.
#pragma once

#include <string>
#include <vector>

namespace mnemara::cli {

// Arguments after "export-xml". Returns the exit code: 0 written, 1 not
// loaded or not written, 2 wrong usage.
int run_export_xml(const std::vector<std::string>& args);

}  // namespace mnemara::cli
