/*
 * Builds the fixed learning_database that the server tests send and compare against: two
 * categories, three elements, two queue entries, 160 weights and two user cases. It includes edge
 * cases such as an empty question and an answer holding a zero byte.
 */
#include "tests/server/sample_database.h"

#include <algorithm>
#include <bit>

#include "server/wire_bytes.h"

namespace mnemara::server::testing {

stored_element sample_element(std::uint32_t id, const std::string& q, const std::string& a,
                              std::uint16_t day, std::uint16_t rp) {
  stored_element e;
  e.id = id;
  e.q = q;
  e.a = a;
  e.fields.tm_t_rpt = day;
  e.fields.stm_t_rpt = day;
  e.fields.ivl = 3;
  e.fields.rp = rp;
  e.fields.gr = 4;
  e.fields.sstick = 0x01020304;
  return e;
}

learning_database sample_database() {
  learning_database db;
  db.time_of_start = sample_start;
  db.last_modified = sample_start + 1000;
  stored_category root;
  root.name = "root";
  root.qbgclr = 0xFFFFFF;
  stored_category child;
  child.name = "Spanish";
  child.parent = 0;
  child.qimg = "bg.png";
  child.afont = "Sans,12";
  db.categories = {root, child};
  db.elements = {sample_element(1'300'000'100, "uno", "one"),
                 sample_element(1'300'000'200, "dos", std::string("tw\0o", 4), 7, 2),
                 sample_element(1'300'000'300, "", "empty question", 9, 0)};
  db.elements[1].fields.ctgr = 1;
  db.queue = {{1, "tres", "three"}, {0, "cuatro", "four"}};
  std::string weights;
  // Weight i is i/100 − 0.5, so i = 0 gives −0.5 and i = 159 gives 1.09; the 160 values fill 640
  // bytes.
  for (int i = 0; i < 160; ++i) put_u32(weights, std::bit_cast<std::uint32_t>(i / 100.0f - 0.5f));
  std::copy(weights.begin(), weights.end(), db.weights.begin());
  // Two cases of grade 3 in the order the device keeps them (by falling
  // first input), so that tidying them up before an upload changes nothing.
  for (const float first : {0.25f, 0.15f})
    for (const float v : {first, 0.2f, 0.3f, 0.6f, first + 0.1f})
      put_u32(db.user_cases, std::bit_cast<std::uint32_t>(v));
  return db;
}

}  // namespace mnemara::server::testing
