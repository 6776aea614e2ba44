// A database for the tests of finding and changing items: today is day
// 100, and learnt() adds an element with its schedule.
#pragma once

#include <cstdint>
#include <string>

#include "core/records.h"
#include "tests/support/database_fixture.h"

namespace mnemara::testing {

class item_fixture : public engine_fixture {
 protected:
  item_fixture() { set_today(100); }

  element* learnt(const std::string& q, const std::string& a, std::uint16_t category,
                  std::uint16_t day, std::uint16_t ivl, std::uint16_t rp = 2,
                  std::uint16_t gr = 4) {
    element* e = add_element(day, category, q);
    e->a = a;
    e->ivl = ivl;
    e->stm_t_rpt = day;
    e->rp = rp;
    e->gr = gr;
    return e;
  }
};

}  // namespace mnemara::testing
