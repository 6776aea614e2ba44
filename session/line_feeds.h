// The core's texts carry the handheld's line ends; the front ends show "\n".
#pragma once

#include <string>

namespace mnemara {

// Turns "\r\n" into "\n".
std::string with_line_feeds(std::string text);

}  // namespace mnemara
