// The protobuf messages a package in the current format holds, decoded by
// their field numbers; every other field is skipped. Each decoder returns
// none with `failure` set when the bytes are no such message.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mnemara {

// `meta`: 1 the package version (varint; 3 for the current format). A
// message without it is of version 0.
std::optional<std::uint64_t> package_version(std::string_view meta, std::string& failure);

// `media` after its zstd layer: 1 an entry (repeated message: 1 the file's
// name, 2 its size, 3 its SHA-1). The names in the order of the entries,
// whose positions number the zip's members.
std::optional<std::vector<std::string>> media_names(std::string_view list, std::string& failure);

// notetypes.config: 1 the kind (varint: 0 normal, 1 cloze). True for cloze.
std::optional<bool> is_cloze_notetype(std::string_view config, std::string& failure);

struct template_formats {
  std::string front;  // 1 q_format
  std::string back;   // 2 a_format
};
// templates.config.
std::optional<template_formats> card_template(std::string_view config, std::string& failure);

// Any other blob (fields.config, decks.kind): true when it is a well-formed
// message, whatever its fields.
bool is_message(std::string_view blob, std::string& failure);

}  // namespace mnemara
