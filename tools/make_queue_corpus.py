#!/usr/bin/env python3
"""Writes the seed corpus of the queue.txt fuzz target: a file as the program
writes it, files as users edit them, and the damaged ones the reader must
take without a crash, an overflow or a hang.

Run from the repository root: tools/make_queue_corpus.py
The output in fuzz/corpus/read_queue_file_fuzz/ is checked in."""

import os

OUT = os.path.join(os.path.dirname(__file__), "..", "fuzz", "corpus", "read_queue_file_fuzz")

HEADER = (b"queue.txt\nHere are items (if any) that are waiting for introduction into learning"
          b" process.\nLines that don't begin with <q>, <a> or <category\nare ignored (unless a"
          b" tag is already opened).\n")


def item(q, a):
    return b"<q>" + q + b"</q>\n<a>" + a + b"</a>\n\n"


def block(name, body):
    return b'<category name="' + name + b'">\n\n' + body + b"</category>\n\n"


def deep(levels):
    opening = b"".join(b"<category name=d%d>\n" % k for k in range(levels))
    return opening + item(b"deep", b"x") + b"</category>\n" * levels + item(b"top", b"y")


SAVED = HEADER + block(b"root", block(b"sub", item(b"s", b"1")) + item(b"r", b"2")) + block(
    b"languages", block(b"verbs", item("być".encode(), b"to be") + item(b"one\ntwo", b"\n")))

FILES = {
    "saved.txt": SAVED,
    "empty.txt": b"",
    "bom_one_item.txt": b"\xef\xbb\xbf<q>Hund</q>\n<a>dog</a>\n",
    "multi_line.txt": b"<q>one\n\ttwo\nthree</q>\nstray\n<a>\nA\n</a>\n",
    "crlf.txt": b"<category name=c\r\n<q>a\r\r\nb\rc</q>\r\n<a>x\ry</a>\r\n</category>\r\n",
    "no_final_line_feed.txt": b"<q>Q</q>\n<a>A</a>",
    "unfinished_item.txt": item(b"Q", b"A") + b"<q>open\n<a>x</a>\n",
    "stray_tags.txt": b"<a>orphan</a>\n</category>\n</category>\n <q>no</q>\n<q>Q</q><a>A</a>\n"
    b"<category name=c>\n<a>B</a>\n",
    "names.txt": b'<category name="x>y" a>\n' + item(b"1", b"1") + b"</category>\n"
    b"<category name=bare>\n" + item(b"2", b"2") + b"</category>\n<category name=no end\n"
    + item(b"3", b"3") + b'<category name="">\n<category name=>\n<category name=\n'
    + item(b"4", b"4"),
    "deep_70.txt": deep(70),
    "zero_bytes.txt": b"<q>Q</q>\n<a>ab\x00</a>\ncd</a>\n<category name=\"\x00c\">\n",
    "binary.txt": bytes(range(256)) * 4,
    "long_line.txt": b"<q>" + b"x" * 10000 + b"</q>\n<a>A</a>\n" + b"c" * 8191 + item(b"Q", b"B"),
    "end_tag_across_cut.txt": item(b"x" * 8186, b"A") + b"<q>Q</q>\n<a>" + b"y" * 8187
    + b"</a>\n",
    "long_multi_line.txt": b"<q>" + (b"z" * 5000 + b"\n") * 3 + b"</q>\n<a>A</a>\n",
    "duplicates.txt": item(b"A", b"1") * 3 + block(b"c", item(b"A", b"1") * 2 + item(b"B", b"2")),
    "lone_angles.txt": b"<" * 3000 + b"\n<\n<c\n<category\n</cat\n<q\n<a\n",
}

os.makedirs(OUT, exist_ok=True)
for name, data in FILES.items():
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)
