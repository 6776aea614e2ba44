/*
 * Walks a protobuf message one field at a time. next reads the key, checks the field number, then
 * reads the value by its wire type. Any failure records its reason and empties what is left of the
 * message.
 */
#include "import/protobuf_reader.h"

namespace mnemara {
namespace {

constexpr std::size_t longest_varint = 10;
constexpr std::uint64_t largest_field_number = (std::uint64_t{1} << 29) - 1;

}  // namespace

bool protobuf_reader::fail(const char* why) {
  failure_ = why;
  // Emptying the rest makes every later next() stop at once, so a caller's loop ends after a
  // failure.
  rest_ = {};
  return false;
}

bool protobuf_reader::read_varint(std::uint64_t& value) {
  value = 0;
  for (std::size_t i = 0; i < longest_varint; ++i) {
    if (i >= rest_.size()) return fail("a number runs past the end");
    const auto byte = static_cast<std::uint8_t>(rest_[i]);
    // Low seven bits come first: bytes 0xAC 0x02 give 0x2C | 2 << 7 = 300.
    value |= static_cast<std::uint64_t>(byte & 0x7f) << (7 * i);
    if ((byte & 0x80) == 0) {
      rest_.remove_prefix(i + 1);
      return true;
    }
  }
  return fail("a number longer than 10 bytes");
}

bool protobuf_reader::read_fixed(std::size_t size, std::uint64_t& value) {
  if (rest_.size() < size) return fail("a fixed-size value runs past the end");
  value = 0;
  for (std::size_t i = 0; i < size; ++i)
    value |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(rest_[i])) << (8 * i);
  rest_.remove_prefix(size);
  return true;
}

bool protobuf_reader::next(protobuf_field& field) {
  // A clean end returns false with no failure set, so failed() tells it apart from damage.
  if (rest_.empty()) return false;
  std::uint64_t key = 0;
  if (!read_varint(key)) return false;
  // Key 0x0A gives field 1 with wire type 2.
  const std::uint64_t number = key >> 3;
  if (number == 0 || number > largest_field_number) return fail("a field numbered out of range");
  // Cleared so no value or bytes from the previous field carry over.
  field = {};
  field.number = static_cast<std::uint32_t>(number);
  switch (key & 7) {
    case 0:
      field.type = wire_type::varint;
      return read_varint(field.value);
    case 1:
      field.type = wire_type::fixed64;
      return read_fixed(8, field.value);
    case 5:
      field.type = wire_type::fixed32;
      return read_fixed(4, field.value);
    case 2: {
      field.type = wire_type::length_delimited;
      std::uint64_t length = 0;
      if (!read_varint(length)) return false;
      if (length > rest_.size()) return fail("a field's length runs past the end");
      field.bytes = rest_.substr(0, static_cast<std::size_t>(length));
      rest_.remove_prefix(static_cast<std::size_t>(length));
      return true;
    }
    default:
      return fail("a group or an unknown wire type");
  }
}

}  // namespace mnemara
