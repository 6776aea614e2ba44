// Card HTML into our item markup, case by case.
#include "import/html_markup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mnemara {
namespace {

// One case: card HTML as a note field holds it, and the exact item markup that markup_from_html
// must return for it.
struct html_case {
  const char* html;
  const char* markup;
};

// Each case also shows a rule of the conversion. Attributes are dropped from kept tags, and the
// tags the markup has no use for are dropped too. Line breaks and blocks become newlines, and runs
// of whitespace collapse. Entities are decoded, and bad code points become U+FFFD. Entities that
// spell a markup tag gain a space after "<" so they never read as one. Overlapping tags are closed
// and reopened so that they nest.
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
      {"&unknown; &amp", "&unknown; &"},
      {"&eacute;t&eacute; &szlig; &rarr; &hearts; &#8364;",
       "\u00E9t\u00E9 \u00DF \u2192 \u2665 \u20AC"},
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
      {"a\x01&#1;<img src=\"x.png\">", "a<img>media/x.png</img>"},
      {"<img src=\"gone.png\">text", "text"},
      {"<strong>s</strong> <em>e</em> <strike>x</strike> <del>d</del>",
       "<b>s</b> <i>e</i> <s>x</s> <s>d</s>"},
      {"<b>bold <i>both</b> italic</i>", "<b>bold <i>both</i></b><i> italic</i>"},
      {"ma<ul><li>mama</li><li>szma</li></ul>ta", "ma\n\u2022 mama\n\u2022 szma\nta"},
      {"<ol><li>one<ol><li>inner</li></ol></li><li>two</ol>", "1. one\n  1. inner\n2. two"},
      {"<table><tr><th>ja</th><th>jestem</th></tr><tr><td>ty</td><td></td><td>jeste\u015B</td></tr>"
       "</table>",
       "ja | jestem\nty | | jeste\u015B"},
      {"<h1>Title</h1>text<hr>more<blockquote>quoted</blockquote>end",
       "Title\ntext\nmore\nquoted\nend"},
      {"<pre>line  one\n  two</pre>after", "line  one\n  two\nafter"},
      {"x<sup>2</sup> H<sub>2</sub>O e<sup>i\u03C0</sup> a<sub> n+1 </sub> x<sup>y</sup>",
       "x\u00B2 H\u2082O e^(i\u03C0) a\u2099\u208A\u2081 x^y"},
      {"<br>", ""},
      {"<div><img src=\"only.png\"></div>", "<img>media/only.png</img>"},
      {"<style>b{}</style><title>t</title>a<template>hidden</template>", "a"},
      {"", ""},
  };
  // Stands in for the media copier: it returns the path an item should refer to, or nullopt to
  // refuse the name. The kind is ignored here.
  const media_resolver resolve = [](std::string_view name,
                                    media_kind) -> std::optional<std::string> {
    // References to a refused name vanish with the whitespace around them: "[sound:bad] kept"
    // becomes "kept", and "<img src=\"gone.png\">text" becomes "text".
    if (name == "bad" || name == "gone.png") return std::nullopt;
    // Every other name is accepted under "media/", which is why expected markup reads
    // media/cat.jpg and so on.
    return "media/" + std::string(name);
  };
  // The input HTML is streamed into the failure message, so a mismatch names its case.
  for (const html_case& c : cases) EXPECT_EQ(markup_from_html(c.html, resolve), c.markup) << c.html;
}

}  // namespace
}  // namespace mnemara
