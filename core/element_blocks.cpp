#include "core/element_blocks.h"

#include <new>
#include <vector>

namespace mnemara {

// A block's header; the elements follow it in the same allocation.
struct alignas(alignof(element)) element_block {
  std::size_t live = 0;  // carved elements not yet destroyed
  bool carving = true;   // still being filled by a carver
  std::size_t used = 0;

  unsigned char* storage() { return reinterpret_cast<unsigned char*>(this + 1); }
};

namespace {

// Large enough for the biggest element (two texts of up to 64 KiB).
constexpr std::size_t block_capacity = std::size_t{1} << 20;

// Emptied blocks kept for the next load: fresh memory costs a page fault
// per page, which dominates loading on some machines.
class kept_block_pool {
 public:
  ~kept_block_pool() {
    for (void* memory : memory_) ::operator delete(memory);
  }

  void* take() {
    if (memory_.empty()) return ::operator new(sizeof(element_block) + block_capacity);
    void* memory = memory_.back();
    memory_.pop_back();
    return memory;
  }

  void give_back(void* memory) {
    if (memory_.size() < limit) {
      memory_.push_back(memory);
    } else {
      ::operator delete(memory);
    }
  }

 private:
  static constexpr std::size_t limit = 256;
  std::vector<void*> memory_;
};

kept_block_pool kept_blocks;

element_block* new_block() { return new (kept_blocks.take()) element_block; }

void free_block(element_block* block) {
  block->~element_block();
  kept_blocks.give_back(block);
}

constexpr std::size_t round_up(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

}  // namespace

void release_element_storage(element_block* block) {
  if (--block->live == 0 && !block->carving) free_block(block);
}

void element::operator delete(element* e, std::destroying_delete_t) {
  element_block* block = e->block;
  e->~element();
  if (block) {
    release_element_storage(block);
  } else {
    ::operator delete(e);
  }
}

element_carver::~element_carver() { close_block(); }

void element_carver::close_block() {
  if (!block_) return;
  block_->carving = false;
  if (block_->live == 0) free_block(block_);
  block_ = nullptr;
}

void* element_carver::carve(std::size_t size) {
  size = round_up(size, alignof(element));
  if (!block_ || block_capacity - block_->used < size) {
    close_block();
    block_ = new_block();
  }
  void* at = block_->storage() + block_->used;
  block_->used += size;
  ++block_->live;
  return at;
}

element* element_carver::make(std::string_view q, std::string_view a) {
  const std::size_t q_at = round_up(sizeof(element), 4);
  const std::size_t a_at = round_up(q_at + text::footprint(q.size()), 4);
  auto* storage = static_cast<char*>(carve(a_at + text::footprint(a.size())));
  auto* e = new (storage) element{};
  e->block = block_;
  e->q = text::lay_out(storage + q_at, q);
  e->a = text::lay_out(storage + a_at, a);
  return e;
}

}  // namespace mnemara
