// Moves a learning database between the server's records and the device's
// process-wide database (with its weights and user cases), so that tests can
// put the same data on both sides and compare what a sync left behind.
#pragma once

#include "server/learning_database.h"

namespace mnemara::server::testing {

// Replaces the device's elements, queue, categories, start and change time,
// weights and user cases with db's. Elements go into their sorted places.
void put_on_device(const learning_database& db);

// The device's database as the server would store it: elements in list
// order, the user's own cases after the built-in ones.
learning_database take_from_device();

// Content only: categories, elements as a set, queue as a multiset, weights
// and user cases; not the times.
bool same_content(const learning_database& a, const learning_database& b);

}  // namespace mnemara::server::testing
