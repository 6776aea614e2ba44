// elements.xml written from a data directory's elements.bin without opening
// the database (`mnemara export-xml`): no lockfile, no session.
#pragma once

#include <cstdio>
#include <string>

namespace mnemara {

// Loads elements.bin; repairs are logged. 0 loaded, else refused.
int load_for_export(const std::string& elements_bin);

// What was loaded, as elements.xml; 0 written. Texts the layout cannot
// hold whole are logged.
int export_xml(const std::string& path);
int export_xml_to(std::FILE* out);

}  // namespace mnemara
