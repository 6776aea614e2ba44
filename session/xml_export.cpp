/*
 * Forwards to the core's binary loader and XML writers; the two export calls write what the last
 * load_for_export loaded.
 */
#include "session/xml_export.h"

#include "core/binary_file.h"
#include "core/xml_file.h"

namespace mnemara {

int load_for_export(const std::string& elements_bin) { return load_bin(elements_bin); }

int export_xml(const std::string& path) { return write_xml(path); }

int export_xml_to(std::FILE* out) { return write_xml_to(out); }

}  // namespace mnemara
