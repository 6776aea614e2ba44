// The open category blocks of queue.txt and elements.xml while they are read:
// an item belongs to the innermost one, a new block is created under it.
#pragma once

#include <array>

namespace mnemara {

class category_stack {
 public:
  static constexpr int max_depth = 63;

  // The category of the innermost open block; -1 outside every block.
  int current() const { return current_; }
  int depth() const { return depth_ + overflow_; }

  // Opens a block of `category` (created under current()). Blocks deeper than
  // max_depth are read all the same: each becomes current in turn, and their
  // categories hang under the deepest kept level.
  void open(int category) {
    if (depth_ < max_depth) {
      open_[static_cast<std::size_t>(depth_++)] = category;
    } else {
      ++overflow_;
    }
    current_ = category;
  }

  // The category new blocks are created under: the deepest kept level.
  int parent_for_new_block() const {
    return depth_ > 0 ? open_[static_cast<std::size_t>(depth_ - 1)] : -1;
  }

  // Closes the innermost block; false (and nothing open) when there was none.
  bool close() {
    if (overflow_ > 0) {
      --overflow_;
    } else if (depth_ > 0) {
      --depth_;
    } else {
      return false;
    }
    current_ = parent_for_new_block();
    return true;
  }

  void clear() {
    depth_ = 0;
    overflow_ = 0;
    current_ = -1;
  }

 private:
  std::array<int, max_depth> open_{};
  int depth_ = 0;
  int overflow_ = 0;
  int current_ = -1;
};

}  // namespace mnemara
