// Card text of an imported package (HTML, read by an HTML5 parser) as our
// item markup: <b>/<strong>, <i>/<em>, <u>, <s>/<strike>/<del> kept as <b>,
// <i>, <u>, <s>; <br> and block elements as line breaks, list items with
// "• " or "1. ", table cells between " | "; <sup>/<sub> as raised or
// lowered characters; images and sounds as <img>/<snd> tags of files under
// media/; every entity decoded; every other tag removed with its text kept,
// comments, scripts and styles with their content.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace mnemara {

enum class media_kind { image, sound };

// The path a media tag gets for a file named in the package ("media/x"),
// none to drop the tag.
using media_resolver = std::function<std::optional<std::string>(std::string_view name, media_kind)>;

std::string markup_from_html(std::string_view html, const media_resolver& resolve);

}  // namespace mnemara
