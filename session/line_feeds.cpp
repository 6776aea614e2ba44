/*
 * Erases the "\r" of each "\r\n"; a lone "\r" is kept.
 */
#include "session/line_feeds.h"

namespace mnemara {

std::string with_line_feeds(std::string text) {
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  return text;
}

}  // namespace mnemara
