// Elements read from a file are carved, with their two texts, out of large
// shared blocks: one allocation per block instead of three per element
// makes loading a big database several times faster and its memory denser.
// A block is freed when the last element carved from it is destroyed, so an
// element outlives its list as safely as one allocated alone.
#pragma once

#include <cstddef>
#include <new>
#include <string_view>

#include "core/records.h"

namespace mnemara {

// A block's header; the elements follow it in the same allocation.
struct alignas(alignof(element)) element_block {
  static constexpr std::size_t capacity = std::size_t{1} << 20;  // fits the biggest element

  std::size_t live = 0;  // carved elements not yet destroyed
  bool carving = true;   // still being filled by a carver
  std::size_t used = 0;

  char* storage() { return reinterpret_cast<char*>(this + 1); }
};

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
  element* make(std::string_view q, std::string_view a) {
    const std::size_t q_at = round_up(sizeof(element), 4);
    const std::size_t a_at = round_up(q_at + text::footprint(q.size()), 4);
    char* storage = carve(round_up(a_at + text::footprint(a.size()), alignof(element)));
    auto* e = new (storage) element{};
    e->block = block_;
    e->q.lay_out(storage + q_at, q);
    e->a.lay_out(storage + a_at, a);
    return e;
  }

 private:
  static constexpr std::size_t round_up(std::size_t n, std::size_t to) {
    return (n + to - 1) / to * to;
  }

  char* carve(std::size_t size) {
    if (!block_ || element_block::capacity - block_->used < size) start_block();
    char* at = block_->storage() + block_->used;
    block_->used += size;
    ++block_->live;
    return at;
  }

  void start_block();
  void close_block();

  element_block* block_ = nullptr;
};

}  // namespace mnemara
