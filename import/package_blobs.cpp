/*
 * Decodes the few protobuf blobs of a package by walking their fields with protobuf_reader.
 * each_field drives every decoder: it passes each field to a callback, and the callback picks out
 * the field numbers it wants and rejects a wrong wire type. Damage found by the reader, or a
 * rejected field, ends the walk with `failure` set; nested messages reuse each_field with the same
 * `failure`, so the innermost message says what went wrong.
 */
#include "import/package_blobs.h"

#include "import/protobuf_reader.h"

namespace mnemara {
namespace {

// Hands every field of `message` to `take`, which returns false on a field
// of the wrong type; false with `failure` set on damage.
template <typename Take>
bool each_field(std::string_view message, std::string& failure, Take take) {
  protobuf_reader reader(message);
  // The loop stops either at the end of the message or at damage; reader.failed() tells the two
  // apart after it.
  for (protobuf_field field; reader.next(field);) {
    if (!take(field)) {
      // A nested message's own damage was said already.
      if (failure.empty())
        failure = "field " + std::to_string(field.number) + " is of the wrong type";
      return false;
    }
  }
  // Reached when take accepted every field; a reader that stopped early because of damage still
  // makes the result false.
  if (reader.failed()) failure = reader.failure();
  return !reader.failed();
}

bool is_varint(const protobuf_field& field) { return field.type == wire_type::varint; }
bool is_bytes(const protobuf_field& field) { return field.type == wire_type::length_delimited; }

// The varint numbered 1, 0 when absent (as protobuf leaves zeros out).
std::optional<std::uint64_t> first_varint(std::string_view message, std::string& failure) {
  // Zero is the default, so a message without field 1 reads as 0. If field 1 repeats, the last
  // varint wins.
  std::uint64_t value = 0;
  if (!each_field(message, failure, [&](const protobuf_field& field) {
        if (field.number != 1) return true;
        // Assigned before the type check, but a wrong type returns false and the value is
        // discarded.
        value = field.value;
        return is_varint(field);
      }))
    return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::uint64_t> package_version(std::string_view meta, std::string& failure) {
  return first_varint(meta, failure);
}

std::optional<std::vector<std::string>> media_names(std::string_view list, std::string& failure) {
  std::vector<std::string> names;
  // Each field 1 adds one name, so positions stay aligned with the media members "0", "1", and so
  // on. An entry without its own field 1 keeps an empty name.
  const bool read = each_field(list, failure, [&](const protobuf_field& entry) {
    if (entry.number != 1) return true;
    if (!is_bytes(entry)) return false;
    std::string& name = names.emplace_back();
    return each_field(entry.bytes, failure, [&](const protobuf_field& field) {
      if (field.number != 1) return true;
      name = field.bytes;
      return is_bytes(field);
    });
  });
  if (!read) return std::nullopt;
  return names;
}

std::optional<bool> is_cloze_notetype(std::string_view config, std::string& failure) {
  const std::optional<std::uint64_t> kind = first_varint(config, failure);
  if (!kind) return std::nullopt;
  return *kind == 1;
}

std::optional<template_formats> card_template(std::string_view config, std::string& failure) {
  template_formats formats;
  if (!each_field(config, failure, [&](const protobuf_field& field) {
        if (field.number == 1) formats.front = field.bytes;
        if (field.number == 2) formats.back = field.bytes;
        // Fields 1 and 2 must be bytes; any field numbered above 2 is accepted whatever its type.
        return field.number > 2 || is_bytes(field);
      }))
    return std::nullopt;
  return formats;
}

bool is_message(std::string_view blob, std::string& failure) {
  // Accepts every field, so only damage to the wire format makes this false.
  return each_field(blob, failure, [](const protobuf_field&) { return true; });
}

}  // namespace mnemara
