// The protobuf blobs of the current package layout: fields found by number
// whatever surrounds them, and damaged or hostile bytes refused with a
// reason, never read past their end.
#include "import/package_blobs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mnemara {
namespace {

using namespace std::string_literals;

struct blob_case {
  const char* name;
  std::string bytes;
  const char* refusal;  // empty: read
};

// One table over the reader, through the note type's decoder: every wire
// type skipped when unknown, and each way a message can be damaged.
TEST(package_blobs, UnknownFieldsAreSkippedAndDamageIsRefused) {
  const std::vector<blob_case> cases = {
      {"empty message", "", ""},
      {"kind only", "\x08\x01"s, ""},
      {"every wire type around it",
       "\x12\x03"
       "css\x19\x01\x02\x03\x04\x05\x06\x07\x08\x08\x01\x25\xff\xff\xff\xff\xa8\x1f\x05"s,
       ""},
      {"ten-byte varint", "\x10\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01\x08\x01"s, ""},
      {"eleven-byte varint", "\x10\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01"s,
       "a number longer than 10 bytes"},
      {"varint cut", "\x08\x81"s, "a number runs past the end"},
      {"key cut", "\x80"s, "a number runs past the end"},
      {"length past the end",
       "\x12\x05"
       "ab"s,
       "a field's length runs past the end"},
      {"huge length", "\x12\xff\xff\xff\xff\xff\xff\xff\xff\x7f"s,
       "a field's length runs past the end"},
      {"fixed64 cut", "\x19\x01\x02"s, "a fixed-size value runs past the end"},
      {"fixed32 cut", "\x1d\x01"s, "a fixed-size value runs past the end"},
      {"group", "\x0b\x0c"s, "a group or an unknown wire type"},
      {"wire type 7", "\x0f"s, "a group or an unknown wire type"},
      {"field number 0", "\x00\x01"s, "a field numbered out of range"},
      {"field number past 2^29", "\x80\x80\x80\x80\x10\x01"s, "a field numbered out of range"},
      {"kind of the wrong type", "\x0a\x01\x01"s, "field 1 is of the wrong type"},
  };
  for (const blob_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string failure;
    const std::optional<bool> cloze = is_cloze_notetype(c.bytes, failure);
    EXPECT_EQ(failure, c.refusal);
    EXPECT_EQ(cloze.has_value(), std::string(c.refusal).empty());
  }
  std::string failure;
  EXPECT_EQ(is_cloze_notetype("\x12\x01x\x08\x01"s, failure), true);
  EXPECT_EQ(is_cloze_notetype("\x08\x00"s, failure), false);
}

TEST(package_blobs, TemplatesMetaAndMediaListGiveTheirFields) {
  std::string failure;
  const std::optional<template_formats> card =
      card_template("\x0a\x09{{Front}}\x12\x08{{Back}}\x28\x07"s, failure);
  ASSERT_TRUE(card) << failure;
  EXPECT_EQ(card->front, "{{Front}}");
  EXPECT_EQ(card->back, "{{Back}}");
  EXPECT_FALSE(card_template("\x10\x01"s, failure));  // a format as a number
  EXPECT_EQ(failure, "field 2 is of the wrong type");

  EXPECT_EQ(package_version("\x08\x03"s, failure), 3u);
  EXPECT_EQ(package_version("", failure), 0u);

  // Entries: {1 name, 2 size, 3 SHA-1}; a nested entry's damage is said as
  // itself, not as the list's.
  const std::string entry_a = "\x0a\x07kot.png\x10\x05\x1a\x02\xab\xcd"s;
  const std::string entry_b = "\x0a\x08miau.mp3"s;
  const std::string list = "\x0a"s + static_cast<char>(entry_a.size()) + entry_a + "\x0a"s +
                           static_cast<char>(entry_b.size()) + entry_b + "\x0a\x00"s;
  EXPECT_EQ(media_names(list, failure), (std::vector<std::string>{"kot.png", "miau.mp3", ""}));
  failure.clear();
  EXPECT_FALSE(media_names("\x0a\x02\x0a\x05"s, failure));
  EXPECT_EQ(failure, "a field's length runs past the end");
  failure.clear();
  EXPECT_FALSE(media_names("\x08\x01"s, failure));
  EXPECT_EQ(failure, "field 1 is of the wrong type");
}

}  // namespace
}  // namespace mnemara
