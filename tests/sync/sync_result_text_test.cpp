// What a sync run tells the user, in Polish as in English.
#include "sync/sync_result_text.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace mnemara {
namespace {

// Letters and digits only, ASCII capitals made small.
std::vector<std::string> lower_words(const std::string& text) {
  // Starts with one empty word. A separator opens a new word only when the current one is not
  // empty, so runs of separators make no empty words.
  std::vector<std::string> words(1);
  for (const char c : text) {
    // Bytes with the top bit set, the parts of UTF-8 Polish letters, count as letters, and tolower
    // leaves them unchanged in the default C locale.
    const bool part = (c & 0x80) != 0 || std::isalnum(static_cast<unsigned char>(c));
    if (part)
      words.back() += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    else if (!words.back().empty())
      words.emplace_back();
  }
  // A trailing separator leaves an empty last word, which is dropped; an empty text gives no
  // words.
  if (words.back().empty()) words.pop_back();
  return words;
}

constexpr sync_command all_commands[] = {sync_command::autosync, sync_command::import_database,
                                         sync_command::export_database};

TEST(sync_result_text, PolishMessagesSayEachThingOnceAndInPolish) {
  const struct {
    sync_command command;
    int result;
    const char* polish;
  } cases[] = {
      {sync_command::autosync, -1200000000,
       "Na serwerze jest inna baza nauki, więc automatyczną synchronizację przerwano. Jeśli mimo "
       "to chcesz synchronizować, wybierz \"import\" lub \"eksport\"."},
      {sync_command::import_database, SYNC_ERR_DNS,
       "Błąd DNS, nie można importować bazy z serwera."},
      {sync_command::autosync, SYNC_NO_DIRECTION,
       "Nie można automatycznie ustalić kierunku synchronizacji, proszę użyć opcji \"import\" lub "
       "\"eksport\"."},
  };
  for (const auto& c : cases) {
    // The first case is a result code that is not named, and it still gets a message.
    const std::optional<bilingual_text> message = sync_result_message(c.command, c.result);
    ASSERT_TRUE(message) << c.result;
    EXPECT_STREQ(message->polish, c.polish);
  }

  // No message of any run says the same three words twice or quotes the
  // English command.
  for (const sync_command command : all_commands) {
    // Every result from -1 to SYNC_UPLOADED is tried for each command, and results with no message
    // are skipped.
    for (int result = -1; result <= SYNC_UPLOADED; ++result) {
      const std::optional<bilingual_text> message = sync_result_message(command, result);
      if (!message) continue;
      const std::string polish = message->polish;
      EXPECT_EQ(polish.find("\"export\""), std::string::npos) << polish;
      const std::vector<std::string> words = lower_words(polish);
      std::set<std::string> triples;
      // Each run of three consecutive words goes into the set. An insert that returns false means
      // the message repeats that run.
      for (std::size_t i = 0; i + 2 < words.size(); ++i)
        EXPECT_TRUE(triples.insert(words[i] + " " + words[i + 1] + " " + words[i + 2]).second)
            << polish;
    }
  }
}

}  // namespace
}  // namespace mnemara
