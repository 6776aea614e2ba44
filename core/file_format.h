// The numbers of the database file layout, on their own: the today plug-in
// reads elements.bin without linking the learning database core, and
// includes only this.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mnemara {

// Version written at the head of elements.bin; newest elements.xml accepted.
constexpr std::uint16_t core_version = 12;

// elements.bin (layout in core/binary_file.h): the header, and the fixed
// part of a category and of an element record, each without its texts.
constexpr std::size_t bin_header_size = 8;
constexpr std::size_t bin_category_fixed_size = 28;
constexpr std::size_t bin_element_fixed_size = 32;

}  // namespace mnemara
