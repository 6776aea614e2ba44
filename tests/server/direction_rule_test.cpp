/*
 * Tests choose_direction, which decides a sync direction from the device's times, a summary of the
 * device's content and the server's stored versions. Databases are written as sketches: maps from
 * id to a few fingerprint numbers, built by chaining with, without, moved, another_item, learnt
 * and queued. summary() turns a sketch into a sorted database_summary. history::then appends
 * versions in storage order, and the last one appended is the current version. Each rule_case
 * pairs a device and a history with the expected decision and reason, and a separate test covers
 * versions beyond the compared count.
 */
#include "server/direction_rule.h"

#include <gtest/gtest.h>

#include <map>

namespace mnemara::server {
namespace {

// Default time of start for every device and stored version.
constexpr std::uint32_t start = 1'300'000'000;
// The server's clock as passed to choose_direction, and also the device's default clock.
constexpr std::int64_t server_now = 1'700'000'000;

// A database as fingerprints. An element's value is its fields, its texts
// are its id's unless it is another item under that id, or the texts of the
// queue entry it was learnt from. Equal values mean equal fingerprints.
struct sketched_element {
  // Becomes the element's fields fingerprint in the summary. Two elements with equal values count
  // as having equal fields.
  std::uint32_t value = 0;
  std::uint16_t rp = 1;
  std::uint32_t q_crc = 0;
  std::uint32_t a_crc = 0;
};

struct sketch {
  std::map<std::uint32_t, sketched_element> elements;
  std::vector<std::uint32_t> queue;
  // Copied into categories_crc, so changing only this number changes only the categories
  // fingerprint.
  std::uint32_t categories = 1;

  // Texts are derived from the id: id 2 gets 2001 and 2002. The same id therefore always has the
  // same texts, and versions built with with() differ only in value or rp.
  sketch with(std::uint32_t id, std::uint32_t value, std::uint16_t rp = 1) const {
    sketch s = *this;
    s.elements[id] = {value, rp, id * 1000 + 1, id * 1000 + 2};
    return s;
  }
  // Texts are derived from the value instead. another_item(4, 41) gets 287 and 533, unlike with(4,
  // 40)'s 4001 and 4002, so it reads as a different item under the same id.
  sketch another_item(std::uint32_t id, std::uint32_t value) const {
    sketch s = *this;
    s.elements[id] = {value, 1, value * 7, value * 13};
    return s;
  }
  // at() throws if from is absent. The moved element keeps the texts made from its old id.
  sketch moved(std::uint32_t from, std::uint32_t to) const {
    sketch s = *this;
    s.elements[to] = s.elements.at(from);
    s.elements.erase(from);
    return s;
  }
  // The queue key serves as both texts, matching queued(), which puts the key in the first two
  // fields of its queue entry. rp is 0 and the value is the id.
  sketch learnt(std::uint32_t id, std::uint32_t queue_key) const {
    sketch s = *this;
    s.elements[id] = {id, 0, queue_key, queue_key};
    return s;
  }
  sketch without(std::uint32_t id) const {
    sketch s = *this;
    s.elements.erase(id);
    return s;
  }
  sketch queued(std::uint32_t key) const {
    sketch s = *this;
    s.queue.push_back(key);
    return s;
  }
  // Elements go out in id order and queue entries in push order, and sort_summary then puts both
  // in the order choose_direction is given.
  database_summary summary() const {
    database_summary out;
    for (const auto& [id, e] : elements)
      out.elements.push_back({id, e.rp, e.q_crc, e.a_crc, e.value});
    for (std::uint32_t key : queue) out.queue.push_back({key, key, 0});
    out.categories_crc = categories;
    sort_summary(out);
    return out;
  }
};

// Ids 1, 2 and 3 with values 10, 20 and 30 and rp 1. Most cases start from this sketch.
const sketch base = sketch{}.with(1, 10).with(2, 20).with(3, 30);

struct history {
  std::vector<version_summary> versions;
  // stored_at is the server time at which the version was stored. None of the cases here passes
  // tos, so every version shares the default time of start.
  history& then(const sketch& s, std::int64_t stored_at, std::uint32_t tos = start) {
    versions.push_back({tos, stored_at, s.summary()});
    return *this;
  }
};

struct device {
  sketch content;
  // Defaults to 100 seconds before server_now, which is later than both earlier and recently.
  std::uint32_t last_modified = server_now - 100;
  std::uint32_t time_of_start = start;
  std::uint32_t now = server_now;
};

// The device's times go in as time_of_start, last_modified and now, in that order.
direction decide(const device& d, const history& h) {
  return choose_direction({d.time_of_start, d.last_modified, d.now}, d.content.summary(),
                          h.versions, server_now);
}

struct rule_case {
  const char* name;
  device on_device;
  history stored;
  // Raw decision code, compared against the decision constants.
  std::uint8_t decision;
  direction_reason reason;
};

// Makes gtest print the case's name instead of its bytes.
void PrintTo(const rule_case& c, std::ostream* os) { *os << c.name; }

class direction_rule_test : public ::testing::TestWithParam<rule_case> {};

TEST_P(direction_rule_test, DecidesAsItShould) {
  const rule_case& c = GetParam();
  const direction d = decide(c.on_device, c.stored);
  // describe() renders the actual reason, so a failure shows why the rule decided as it did.
  EXPECT_EQ(d.decision, c.decision) << describe(d.reason);
  EXPECT_EQ(d.reason, c.reason) << describe(d.reason);
}

// Storage times for an older version and the current one: 5000 and 1000 seconds before server_now.
const std::int64_t earlier = server_now - 5000;
const std::int64_t recently = server_now - 1000;

// Device brace lists give content, last_modified, time_of_start and now in that order, and omitted
// members keep the defaults. A device clock 31 minutes behind or ahead of the server is refused,
// while 29 minutes behind still counts as in sync. Devices with time_of_start 42 differ from every
// stored version's start, and last_modified 0 versus 5 separates a fresh device from one that was
// changed but holds no item.
INSTANTIATE_TEST_SUITE_P(
    cases, direction_rule_test,
    ::testing::Values(
        rule_case{"clock 31 minutes behind", {base, 1, start, server_now - 31 * 60},
                  history{}.then(base, earlier), decision_clock_wrong, direction_reason::clock_wrong},
        rule_case{"clock 31 minutes ahead", {base, 1, start, server_now + 31 * 60},
                  history{}, decision_clock_wrong, direction_reason::clock_wrong},
        rule_case{"clock 29 minutes off is fine", {base, 1, start, server_now - 29 * 60},
                  history{}.then(base, earlier), decision_in_sync, direction_reason::in_sync},
        rule_case{"account holds nothing", {base}, history{}, decide_upload,
                  direction_reason::no_server_database},
        rule_case{"device holds the current version", {base},
                  history{}.then(base.with(1, 11), earlier).then(base, recently), decision_in_sync,
                  direction_reason::in_sync},
        rule_case{"device never changed", {sketch{}, 0, 42}, history{}.then(base, earlier),
                  decide_download, direction_reason::fresh_device},
        rule_case{"device holds no item", {sketch{}, 5, 42}, history{}.then(base, earlier),
                  decide_download, direction_reason::empty_device},
        rule_case{"device holds another database", {base.with(9, 90), 5, 42},
                  history{}.then(base, earlier), decide_download_if_same_database,
                  direction_reason::other_database},
        rule_case{"device unchanged since an older version", {base},
                  history{}.then(base, earlier).then(base.with(2, 21), recently), decide_download,
                  direction_reason::unchanged_since_older},
        rule_case{"device changed an element since the current version", {base.with(2, 22)},
                  history{}.then(base.with(1, 11), earlier).then(base, recently), decide_upload,
                  direction_reason::changed_since_current},
        rule_case{"device added and deleted since the current version",
                  {base.with(4, 40).without(1)}, history{}.then(base, recently), decide_upload,
                  direction_reason::changed_since_current},
        rule_case{"device still holds a value the current version replaced",
                  {base.with(3, 33)}, history{}.then(base, earlier).then(base.with(2, 21), recently),
                  decision_no_direction, direction_reason::changed_since_older},
        rule_case{"device still holds what the current version deleted", {base.with(3, 33)},
                  history{}.then(base, earlier).then(base.without(2), recently), decision_no_direction,
                  direction_reason::changed_since_older},
        rule_case{"the current version added what the device lacks", {base.with(3, 33)},
                  history{}.then(base, earlier).then(base.with(5, 50), recently), decision_no_direction,
                  direction_reason::changed_since_older},
        rule_case{"the current version queued what the device lacks", {base.with(3, 33)},
                  history{}.then(base, earlier).then(base.queued(7), recently), decision_no_direction,
                  direction_reason::changed_since_older},
        rule_case{"both reviewed the same element once", {base.with(2, 23, 2)},
                  history{}.then(base, earlier).then(base.with(2, 22, 2), recently),
                  decision_no_direction, direction_reason::ambiguous_base},
        rule_case{"device reviewed again what it uploaded last", {base.with(2, 23, 3)},
                  history{}.then(base, earlier).then(base.with(2, 22, 2), recently), decide_upload,
                  direction_reason::changed_since_current},
        rule_case{"device's last change predates the current version",
                  {base.with(3, 33), static_cast<std::uint32_t>(recently - 600)},
                  history{}.then(base, earlier).then(base.with(3, 31, 3), recently),
                  decision_no_direction, direction_reason::changes_predate_current},
        rule_case{"device's last change half a minute before the current version",
                  {base.with(3, 33), static_cast<std::uint32_t>(recently - 30)},
                  history{}.then(base, earlier).then(base.with(3, 31, 3), recently),
                  decision_no_direction, direction_reason::changes_predate_current},
        rule_case{"device added another item under the id the current version added",
                  {base.another_item(4, 41)},
                  history{}.then(base, earlier).then(base.with(4, 40), recently),
                  decision_no_direction, direction_reason::changed_since_older},
        rule_case{"device moved the current version's item to the next id for its own new one",
                  {base.moved(3, 4).another_item(3, 41)}, history{}.then(base, recently),
                  decide_upload,
                  direction_reason::changed_since_current},
        rule_case{"device reviewed as the current version did but lacks the item it added",
                  {base.with(2, 21, 2)},
                  history{}.then(base, earlier).then(base.with(2, 21, 2).with(4, 40), recently),
                  decision_no_direction, direction_reason::changed_since_older},
        rule_case{"device reviewed as the current version did but lacks the entry it queued",
                  {base.with(2, 21, 2)},
                  history{}.then(base, earlier).then(base.with(2, 21, 2).queued(7), recently),
                  decision_no_direction, direction_reason::changed_since_older},
        rule_case{"device learnt the entry the current version queued",
                  {base.with(2, 21, 2).learnt(8, 7)},
                  history{}.then(base, earlier).then(base.with(2, 21, 2).queued(7), recently),
                  decide_upload, direction_reason::changed_since_current},
        rule_case{"device edited the question of what the current version added",
                  {[] {
                    // Same id and value as the current version's item 4, but a different question
                    // fingerprint.
                    sketch s = base.with(4, 40);
                    s.elements[4].q_crc = 99;
                    return s;
                  }()},
                  history{}.then(base, earlier).then(base.with(4, 40), recently), decide_upload,
                  direction_reason::changed_since_current},
        rule_case{"device changed only its categories", {[] {
                                                            // Only the categories fingerprint changes, from 1 to
                                                            // 2.
                                                            sketch s = base;
                                                            s.categories = 2;
                                                            return s;
                                                          }()},
                  history{}.then(base, recently), decide_upload,
                  direction_reason::changed_since_current}),
    [](const ::testing::TestParamInfo<rule_case>& info) {
      // Test names may hold only letters, digits and underscores, so every other character becomes
      // '_'. For example, "device's last change" becomes "device_s_last_change".
      std::string name = info.param.name;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

// One version of base at earlier is followed by versions_compared copies of base.with(1, 11) at
// recently. A device holding the current version plus its own change to id 2 uploads.
TEST(direction_rule, VersionsBeyondTheComparedOnesCountOnlyThroughTheLastChangeTime) {
  history h;
  h.then(base, earlier);
  for (std::size_t i = 0; i < versions_compared; ++i) h.then(base.with(1, 11), recently);
  EXPECT_EQ(decide({base.with(2, 22).with(1, 11)}, h).decision, decide_upload);
  // The device still holds the first version, which is no longer compared:
  // its old value looks like a change of its own, but it was made before
  // the current version existed.
  const auto long_ago = static_cast<std::uint32_t>(earlier - 100);
  EXPECT_EQ(decide({base, long_ago}, h).reason, direction_reason::changes_predate_current);
}

}  // namespace
}  // namespace mnemara::server
