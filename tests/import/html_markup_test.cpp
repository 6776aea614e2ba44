// Card HTML into our item markup, case by case.
#include "import/html_markup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mnemara {
namespace {

struct html_case {
  const char* html;
  const char* markup;
};

TEST(html_markup, CardHtmlBecomesItemMarkup) {
  const std::vector<html_case> cases = {
      {"plain", "plain"},
      {"<b>bold</b> <I>it</I> <u>u</u> <s>s</s>", "<b>bold</b> <i>it</i> <u>u</u> <s>s</s>"},
      {"<b style=\"color:red\">x</b>", "<b>x</b>"},
      {"a<br>b<br/>c<BR />d", "a\nb\nc\nd"},
      {"a<div>b</div><div>c</div>", "a\nb\nc"},
      {"<div>a</div><div><br></div><div>b</div>", "a\n\nb"},
      {"<p>one</p><p>two</p>", "one\ntwo"},
      {"x<img src=\"cat.jpg\">y", "x<img>media/cat.jpg</img>y"},
      {"<img alt='a' SRC='a&amp;b.png'>", "<img>media/a&b.png</img>"},
      {"[sound:meow.mp3] kot", "<snd>media/meow.mp3</snd> kot"},
      {"[sound:bad] kept", "kept"},
      {"&amp; &lt; &gt; &quot; &apos;", "& < > \" '"},
      {"a&nbsp;b &ndash; c&mdash;d", "a b \u2013 c\u2014d"},
      {"&#261;&#x107;&#X119; &#0; &#xD800;", "\u0105\u0107\u0119 \uFFFD \uFFFD"},
      {"&unknown; &amp", "&unknown; &amp"},
      {"<span class=\"x\">kept</span> <a href=\"h\">link</a>", "kept link"},
      {"<font color=red>red</font>", "red"},
      {"a<script>alert(1)</script>b<STYLE>p{}</style>c", "abc"},
      {"a<script>never closed", "a"},
      {"a<!-- note -->b", "ab"},
      {"1 < 2 and 3 > 2", "1 < 2 and 3 > 2"},
      {"  many   spaces\n\tand lines  ", "many spaces and lines"},
      {"<div> a </div>", "a"},
      {"&lt;img&gt;/etc/passwd&lt;/img&gt;", "< img>/etc/passwd< /img>"},
      {"&lt;snd&gt;x&lt;/snd&gt;", "< snd>x< /snd>"},
      {"a\x01<img src=\"x.png\">", "a<img>media/x.png</img>"},
      {"<img src=\"gone.png\">text", "text"},
      {"<ul><li>one</li><li>two</li></ul>", "onetwo"},
      {"", ""},
  };
  const media_resolver resolve = [](std::string_view name,
                                    media_kind) -> std::optional<std::string> {
    if (name == "bad" || name == "gone.png") return std::nullopt;
    return "media/" + std::string(name);
  };
  for (const html_case& c : cases) EXPECT_EQ(markup_from_html(c.html, resolve), c.markup) << c.html;
}

}  // namespace
}  // namespace mnemara
