#!/usr/bin/env python3
"""Writes the seed corpora of the elements.xml fuzz targets: sound files of
both layouts and the damaged ones the readers must read as they stand or
refuse.

Run from the repository root: tools/make_xml_corpus.py
The output in fuzz/corpus/load_xml_fuzz/ and fuzz/corpus/load_xml_old_fuzz/
is checked in."""

import os
import random

ROOT = os.path.join(os.path.dirname(__file__), "..", "fuzz", "corpus")


def head(version=b"12", start=b"1170000000"):
    return b'<mnemara core_version="' + version + b'" time_of_start="' + start + b'">\n'


def item(day, q, a=b"answer", ctgr=None):
    d = str(day).encode()
    return (b'<item id="1170000' + d + b'" tmtrpt="' + d + b'" stmtrpt="' + d +
            b'" livl="1" rllivl="2" ivl="3" rp="4" gr="5" sstick="6" hstick="7">\n<q>' + q +
            b"</q>\n<a>" + a + b"</a>\n</item>\n")


def category(name, looks=b""):
    return b'<category name="' + name + b'"' + looks + b">\n"


LOOKS = (b' qbgclr="#FF0000" abgclr="#0F8" qfntclr="#010203" afntclr="#a0b0c0"'
         b' qfont="Tahoma,12" afont="" qimg="q.png" aimg="a.png"')

SOUND = (b'<?xml version="1.0" encoding="UTF-8"?>\n<!-- three\nline\ncomment -->\n' + head()
         + category(b"languages", LOOKS) + category(b"verbs") + item(1, "być".encode())
         + item(2, b"<![CDATA[a <b>bold</b> & more]]>", b"x &amp; y") + b"</category>\n"
         + item(3, b"one\ntwo\nthree", b"") + b"</category>\n" + item(4, b"outside")
         + b"</mnemara>\n")


def old_item(day, ctgr, q):
    d = str(day).encode()
    return (b'<item id="1" tm_t_rpt="' + d + b'" stm_t_rpt="' + d + b'" ctgr="' + ctgr +
            b'" l_ivl="1" rl_l_ivl="2" ivl="3" rp="4" gr="5">\n<Q>' + q + b"</Q>\n<A>a</A>\n"
            b"</item>\n")


OLD_SOUND = (b'<lumora core_version="9" time_of_start="77">\n' + old_item(1, b"", b"none")
             + b'<category name="verbs" bgcolor="255">\n<category name="" bgcolor="3">\n'
             + old_item(2, b"verbs", b"<b>verb</b>") + old_item(3, b"adverbs", b"new")
             + b"</mnemara>\n")


def garbage(seed, n):
    rng = random.Random(seed)
    return bytes(rng.randrange(256) for _ in range(n))


def deep(levels):
    return (head() + b"".join(category(b"d%d" % i) for i in range(levels)) + item(1, b"deep")
            + b"</category>\n" * (levels + 2) + item(2, b"top") + b"</mnemara>\n")


CURRENT = {
    "sound.xml": SOUND,
    "crlf.xml": SOUND.replace(b"\n", b"\r\n"),
    "no_newline_at_end.xml": SOUND[:-1],
    "no_end_tag.xml": SOUND[: SOUND.rindex(b"</mnemara>")],
    "ends_inside_cdata.xml": head() + item(1, b"q") + b'<item id="2">\n<q><![CDATA[never <ends',
    "ends_inside_answer.xml": head() + b'<item id="2">\n<q>q</q>\n<a>first line\n',
    "split_attributes.xml": head() + b'<item id="1" tmtrpt="2"\n stmtrpt="3" livl="4" rllivl="5"'
    b'\n ivl="6" rp="7" gr="1">\n<q>q</q>\n<a>a</a>\n</item>\n</mnemara>\n',
    "header_over_lines.xml": b"<mnemara\n core_version=\"11\"\n time_of_start=\"5\">\n"
    + item(1, b"q") + b"</mnemara>\n",
    "version_10.xml": head(b"10") + old_item(1, b"c", b"old") + b"</mnemara>\n",
    "version_13.xml": head(b"13") + item(1, b"q") + b"</mnemara>\n",
    "no_time_of_start.xml": b'<mnemara core_version="12">\n' + item(1, b"q"),
    "empty.xml": b"",
    "long_text.xml": head() + item(1, b"x" * 9000 + b"</item>") + item(2, b"next"),
    "long_cdata_lines.xml": head() + item(1, b"<![CDATA[" + b"l" * 999 + (b"\n" + b"l" * 999) * 9
                                         + b"]]>"),
    "longer_than_a_line.xml": head() + item(1, b"y" * 20000) + b"</mnemara>\n",
    "nul_bytes.xml": head() + item(1, b"two</\0ignored\nq>") + category(b"n\0m") + item(2, b"q")
    + b"</mnemara>\n",
    "odd_numbers.xml": head() + b'<item id="4294967297" tmtrpt="65541" stmtrpt="-7" livl="65537"'
    b' rllivl="3000" ivl="5000" rp="70000" gr="" sstick="x9" hstick="">\n<q>q</q>\n<a>a</a>\n'
    b"</item>\n</mnemara>\n",
    "unbalanced.xml": head() + b"</category>\n</category>\n" + category(b"c") + item(1, b"q")
    + b"</item>\n</category>\n</category>\n<item id=\"9\">\n</mnemara>\n",
    "missing_id.xml": head() + b'<item tmtrpt="3">\n<q>q</q>\n<a>a</a>\n</item>\n</mnemara>\n',
    "deep_nesting.xml": deep(70),
    "empty_names.xml": head() + category(b"") + category(b"", LOOKS) + category(b"x")
    + item(1, b"q") + b"</mnemara>\n",
    "cdata_end_in_text.xml": head() + item(1, b"<![CDATA[a]]]]>>b</q >c]]>d") + b"</mnemara>\n",
    "out_of_order.xml": head() + b"".join(item(d, b"q%d" % d) for d in (5, 5, 3, 9, 1, 3))
    + b"</mnemara>\n",
    "binary_garbage.xml": head() + garbage(1, 4000),
    "garbage_only.xml": garbage(2, 2000),
}

OLD = {
    "sound.xml": OLD_SOUND,
    "crlf.xml": OLD_SOUND.replace(b"\n", b"\r\n"),
    "version_12.xml": head(b"12") + old_item(1, b"c", b"q") + b"</mnemara>\n",
    "no_time_of_start.xml": b'<lumora core_version="9">\n',
    "ends_inside_question.xml": b'<lumora time_of_start="1">\n<item id="1">\n<Q>never',
    "no_end_tag.xml": b'<lumora time_of_start="1">\n' + old_item(1, b"c", b"q"),
    "long_text.xml": b'<lumora time_of_start="1">\n' + old_item(1, b"c", b"x" * 9000),
    "garbage.xml": b'<lumora time_of_start="1">\n' + garbage(3, 3000),
}

for target, files in (("load_xml_fuzz", CURRENT), ("load_xml_old_fuzz", OLD)):
    out = os.path.join(ROOT, target)
    os.makedirs(out, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
