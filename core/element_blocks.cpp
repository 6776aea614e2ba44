/*
 * Manages the memory behind carved elements. Blocks come from a pool of up to 256 kept
 * allocations. An element's destroying delete lowers its block's live count, and the block returns
 * to the pool once that count is zero and no carver is still filling it. element_carver holds the
 * block being filled and releases its claim when it closes the block or is destroyed.
 */
#include "core/element_blocks.h"

#include <new>
#include <vector>

namespace mnemara {

namespace {

// Emptied blocks kept for the next load: fresh memory costs a page fault
// per page, which dominates loading on some machines.
class kept_block_pool {
 public:
  ~kept_block_pool() {
    for (void* memory : memory_) ::operator delete(memory);
  }

  void* take() {
    // One allocation covers the header and capacity bytes of element storage.
    if (memory_.empty()) return ::operator new(sizeof(element_block) + element_block::capacity);
    void* memory = memory_.back();
    memory_.pop_back();
    return memory;
  }

  void give_back(void* memory) {
    // Past 256 kept blocks, memory goes back to the allocator.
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

}  // namespace

void release_element_storage(element_block* block) {
  // A block still being carved stays even at zero live elements, because the carver will place
  // more in it.
  if (--block->live == 0 && !block->carving) free_block(block);
}

void element::operator delete(element* e, std::destroying_delete_t) {
  // Read before the destructor runs, since the element's members are gone afterwards.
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
  // A block emptied while it was being carved is freed here, because release_element_storage
  // skipped it.
  if (block_->live == 0) free_block(block_);
  block_ = nullptr;
}

void element_carver::start_block() {
  close_block();
  block_ = new_block();
}

}  // namespace mnemara
