// elements.xml, the text form of the learning database: read when it is
// newer than elements.bin or elements.bin cannot be read; written only on
// request (mnemara export-xml), never into the data directory by itself.
#pragma once

#include <string>

namespace mnemara {

// Loads the current layout (or the older one, through load_xml_old) into a
// fresh database; 0 loaded, 1 not loaded.
int load_xml(const std::string& path);
int load_xml_old(const std::string& path);

// Writes the database in the current layout; 0 written, 1 not written.
int write_xml(const std::string& path);

}  // namespace mnemara
