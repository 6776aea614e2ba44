/*
 * Refuses storage whose schema is newer than current_schema_version; equal or older versions pass,
 * to be brought up to date.
 */
#include "server/schema_version.h"

#include <string>

#include "server/account_store.h"

namespace mnemara::server {

void check_schema_version(int found) {
  if (found > current_schema_version)
    throw store_error("the storage was written by a newer mnemara-syncd (schema " +
                      std::to_string(found) + ")");
}

}  // namespace mnemara::server
