// Card text of an imported package (HTML) as our item markup: <b>, <i>,
// <u>, <s> kept; <br>, <div>, <p> as line breaks; images and sounds as
// <img>/<snd> tags of files under media/; entities decoded; every other tag
// removed with its text kept, scripts and styles with their content.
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
