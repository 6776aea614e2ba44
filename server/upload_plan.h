// What an upload asks the device for: only the parts whose fingerprints
// differ from the stored copy (or everything, when there is none), and the
// category table when its fingerprint differs. The device's answers are then
// merged with the stored copy into the new version, in the device's order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/database_summary.h"

namespace mnemara::server {

// Selector bits of upload request 1.
inline constexpr std::uint8_t select_fields = 1;
inline constexpr std::uint8_t select_q = 2;
inline constexpr std::uint8_t select_a = 4;

struct element_request {
  std::uint32_t id = 0;
  std::uint8_t selector = 0;
};

struct upload_plan {
  std::vector<element_request> elements;  // request 1, in the device's order
  std::vector<queue_key> queue;           // request 2, in the device's order
  bool categories = false;                // request 5
};

// device: in the device's order. stored: the account's current database, or
// none.
upload_plan plan_upload(const database_summary& device, const learning_database* stored);

// The answers, in the order of the plan's requests.
struct upload_answers {
  std::vector<stored_element> elements;  // only the selected parts are set
  std::vector<stored_queue_entry> queue;
  std::vector<stored_category> categories;  // when the plan asked for them
  std::string user_cases;
  std::array<unsigned char, weight_bytes> weights{};
};

// The device's database: stored parts where the fingerprints matched, the
// answers elsewhere. The stored elements and categories are moved into it.
// Raises protocol_error when an answer does not match the fingerprint the
// summary announced, or when the result breaks the database's rules (an
// item or parent naming a category that is not there).
learning_database assemble_upload(const database_summary& device, learning_database* stored,
                                  const upload_plan& plan, upload_answers answers);

// True when the device holds exactly the stored database (its order, user
// cases and weights included): the upload would store a copy.
bool unchanged_by_upload(const database_summary& device, const learning_database& stored,
                         const upload_plan& plan, const upload_answers& answers);

// What planning and assembling an upload build to look records up in the
// stored version (each is built twice, one after the other).
std::size_t upload_index_bytes(const learning_database& stored);

}  // namespace mnemara::server
