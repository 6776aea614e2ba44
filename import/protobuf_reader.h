// A protobuf message read field by field, without a schema: the few blobs a
// package holds are decoded by their field numbers.
//
// Wire format: each field is a key varint (field number << 3 | wire type),
// then by its type a varint (0), 8 little-endian bytes (1), a length varint
// and that many bytes (2) or 4 little-endian bytes (5). Varints are 7 bits a
// byte, low first, at most 10 bytes. Groups (3, 4) are long deprecated and
// refused, as are field number 0 and anything that runs past the end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mnemara {

enum class wire_type : std::uint8_t { varint = 0, fixed64 = 1, length_delimited = 2, fixed32 = 5 };

struct protobuf_field {
  std::uint32_t number = 0;
  wire_type type = wire_type::varint;
  std::uint64_t value = 0;  // a varint's or a fixed field's value
  std::string_view bytes;   // a length-delimited field's bytes, inside the message
};

class protobuf_reader {
 public:
  explicit protobuf_reader(std::string_view message) : rest_(message) {}

  // The next field into `field`; false at the end or on damage (then
  // failure() says what).
  bool next(protobuf_field& field);

  bool failed() const { return !failure_.empty(); }
  const std::string& failure() const { return failure_; }

 private:
  bool read_varint(std::uint64_t& value);
  bool read_fixed(std::size_t size, std::uint64_t& value);
  bool fail(const char* why);

  std::string_view rest_;
  std::string failure_;
};

}  // namespace mnemara
