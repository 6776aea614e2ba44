// The database fixture with the sync run's lookup structures and staged
// changes left empty after each test, as between two runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/database.h"
#include "sync/id_lookup.h"
#include "sync/queue_index.h"
#include "sync/staging.h"
#include "tests/support/database_fixture.h"

namespace mnemara::testing {

class staging_fixture : public database_fixture {
 protected:
  ~staging_fixture() override {
    discard_staged_changes();
    free_queue_index();
    free_id_tree();
  }

  // Elements with these ids, in this list order (each a day later).
  std::vector<element*> add_elements_with_ids(const std::vector<std::uint32_t>& ids) {
    std::vector<element*> added;
    for (std::size_t k = 0; k < ids.size(); ++k) {
      element* e = add_element(static_cast<std::uint16_t>(k), 0, "q" + std::to_string(k));
      e->id = ids[k];
      added.push_back(e);
    }
    return added;
  }

  static std::vector<std::uint32_t> list_ids() {
    std::vector<std::uint32_t> ids;
    for (element* e = db.element_list; e; e = e->next) ids.push_back(e->id);
    return ids;
  }
};

}  // namespace mnemara::testing
