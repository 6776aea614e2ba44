/*
 * Converts a database between the server's stored records and the device's process-wide database,
 * in both directions, and compares two stored databases by content. put_on_device first clears the
 * device's memory, queue and categories, then refills categories, elements, queue, weights and
 * user cases from the record, and sets the two times last. take_from_device walks the device's
 * element and queue lists in list order and writes weights and user cases back as bytes.
 * same_content sorts copies of the element and queue vectors, so list order does not affect the
 * result.
 */
#include "tests/server/device_database.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "core/category_tree.h"
#include "core/database.h"
#include "core/element_list.h"
#include "core/queue.h"
#include "predict/case_store.h"
#include "predict/network.h"
#include "server/wire_bytes.h"

namespace mnemara::server::testing {
namespace {

// Empty image and font strings are left unassigned, so the new category keeps what it was
// constructed with for them.
std::unique_ptr<category> device_category(const stored_category& c) {
  auto out = std::make_unique<category>();
  out->name = c.name;
  out->qbgclr = c.qbgclr;
  out->abgclr = c.abgclr;
  out->qfntclr = c.qfntclr;
  out->afntclr = c.afntclr;
  out->parent = c.parent;
  if (!c.qimg.empty()) out->qimg = c.qimg;
  if (!c.aimg.empty()) out->aimg = c.aimg;
  if (!c.qfont.empty()) out->qfont = c.qfont;
  if (!c.afont.empty()) out->afont = c.afont;
  return out;
}

// The brace list follows stored_category's member order, and each device string is read back
// through str().
stored_category server_category(const category& c) {
  return {c.name,   c.qbgclr,     c.abgclr,     c.qfntclr,     c.afntclr,
          c.parent, c.qimg.str(), c.aimg.str(), c.qfont.str(), c.afont.str()};
}

// fields_of builds element_fields positionally, so the two functions agree only while
// element_fields declares its ten members in this order.
void put_fields(element& e, const element_fields& f) {
  e.tm_t_rpt = f.tm_t_rpt;
  e.stm_t_rpt = f.stm_t_rpt;
  e.ctgr = f.ctgr;
  e.l_ivl = f.l_ivl;
  e.rl_l_ivl = f.rl_l_ivl;
  e.ivl = f.ivl;
  e.rp = f.rp;
  e.gr = f.gr;
  e.sstick = f.sstick;
  e.hstick = f.hstick;
}

element_fields fields_of(const element& e) {
  return {e.tm_t_rpt, e.stm_t_rpt, e.ctgr, e.l_ivl,  e.rl_l_ivl,
          e.ivl,      e.rp,        e.gr,   e.sstick, e.hstick};
}

// Each weight is read as one 4-byte word at offset 4 × i and reinterpreted as float bits, so
// db.weights must hold at least 4 × ann_weights.size() bytes. Cases are taken in whole records
// only: 2.5 records' worth of bytes yields 2 cases. The built-in cases are restored before the
// user's cases replace the rest.
void put_weights_and_cases(const learning_database& db) {
  for (std::size_t i = 0; i < ann_weights.size(); ++i)
    ann_weights[i] = std::bit_cast<float>(get_u32(db.weights.data() + 4 * i));
  std::vector<ann_case> cases(db.user_cases.size() / user_case_bytes);
  // The copy is skipped when no whole record exists, so memcpy never receives the data() of an
  // empty vector.
  if (!cases.empty())
    std::memcpy(cases.data(), db.user_cases.data(), cases.size() * user_case_bytes);
  reset_to_builtin_cases();
  replace_user_cases(cases);
}

// The encoded weights are copied over the start of db.weights, which must already be large enough.
// User cases start at builtin_count(), so built-in cases are never written, and they are appended
// after whatever db.user_cases already holds.
void take_weights_and_cases(learning_database& db) {
  std::string bytes;
  for (float w : ann_weights) put_u32(bytes, std::bit_cast<std::uint32_t>(w));
  std::copy(bytes.begin(), bytes.end(), db.weights.begin());
  for (std::uint32_t i = builtin_count(); i < case_count(); ++i)
    db.user_cases.append(reinterpret_cast<const char*>(case_at(i).data()), user_case_bytes);
}

}  // namespace

void put_on_device(const learning_database& db) {
  // Clearing comes first, so the record replaces the device's content rather than adding to it.
  erase_memory_after_ll();
  free_queue();
  free_categories();
  for (const stored_category& c : db.categories)
    mnemara::db.category_table.push_back(device_category(c));
  for (const stored_element& source : db.elements) {
    auto* e = new element{};
    e->id = source.id;
    e->q = source.q;
    e->a = source.a;
    put_fields(*e, source.fields);
    insert_element(e);
    // The count is kept here, one per inserted element.
    ++mnemara::db.element_count;
  }
  for (const stored_queue_entry& source : db.queue) {
    auto* entry = new queue_entry{};
    entry->q = source.q;
    entry->a = source.a;
    entry->ctgr = source.ctgr;
    queue_append(entry);
  }
  put_weights_and_cases(db);
  mnemara::db.time_of_start = db.time_of_start;
  mnemara::db.last_modified = db.last_modified;
}

learning_database take_from_device() {
  learning_database out;
  out.time_of_start = mnemara::db.time_of_start;
  out.last_modified = mnemara::db.last_modified;
  for (const auto& c : mnemara::db.category_table) out.categories.push_back(server_category(*c));
  // Follows next pointers until null, so elements come out in the device's list order.
  for (const element* e = mnemara::db.element_list; e; e = e->next)
    out.elements.push_back({e->id, e->q.str(), e->a.str(), fields_of(*e)});
  for (const queue_entry* q = mnemara::db.queue_list; q; q = q->next)
    out.queue.push_back({q->ctgr, q->q.str(), q->a.str()});
  take_weights_and_cases(out);
  return out;
}

bool same_content(const learning_database& a, const learning_database& b) {
  // Both lambdas take their vector by value, so the sorts work on copies and leave a and b
  // untouched.
  const auto by_id = [](std::vector<stored_element> v) {
    std::ranges::sort(v, {}, &stored_element::id);
    return v;
  };
  const auto as_multiset = [](std::vector<stored_queue_entry> v) {
    // Sorting by (ctgr, q, a) makes two queues equal when they hold the same entries in any order,
    // with duplicates counted.
    std::ranges::sort(v, [](const auto& x, const auto& y) {
      return std::tie(x.ctgr, x.q, x.a) < std::tie(y.ctgr, y.q, y.a);
    });
    return v;
  };
  // time_of_start and last_modified are left out of the comparison.
  return a.categories == b.categories && by_id(a.elements) == by_id(b.elements) &&
         as_multiset(a.queue) == as_multiset(b.queue) && a.weights == b.weights &&
         a.user_cases == b.user_cases;
}

}  // namespace mnemara::server::testing
