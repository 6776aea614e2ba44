// Elements read from a file are carved, with their two texts, out of large
// shared blocks: one allocation per block instead of three per element
// makes loading a big database several times faster and its memory denser.
// A block is freed when the last element carved from it is destroyed, so an
// element outlives its list as safely as one allocated alone.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/records.h"

namespace mnemara {

struct element_block;

// Called when an element carved from `block` is destroyed.
void release_element_storage(element_block* block);

class element_carver {
 public:
  element_carver() = default;
  ~element_carver();
  element_carver(const element_carver&) = delete;
  element_carver& operator=(const element_carver&) = delete;

  // A zero-filled element holding copies of q and a, owned by the caller
  // like one made with new (delete frees it).
  element* make(std::string_view q, std::string_view a);

 private:
  void* carve(std::size_t size);
  void close_block();

  element_block* block_ = nullptr;
};

}  // namespace mnemara
