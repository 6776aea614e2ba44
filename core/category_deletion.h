// Deleting a category with everything under it.
#pragma once

#include <cstdint>

namespace mnemara {

// Deletes category c, its subcategories, and their elements and queue
// entries, keeping the table dense. Returns how many elements and queue
// entries were directly in c.
std::uint32_t delete_category(int c);

}  // namespace mnemara
