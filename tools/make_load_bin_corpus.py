#!/usr/bin/env python3
"""Writes the seed corpus of the elements.bin fuzz target: a sound database
and the damaged files the reader must repair or refuse.

Run from the repository root: tools/make_load_bin_corpus.py
The output in fuzz/corpus/load_bin_fuzz/ is checked in."""

import os
import struct

OUT = os.path.join(os.path.dirname(__file__), "..", "fuzz", "corpus", "load_bin_fuzz")


def text(b):
    return struct.pack("<H", len(b)) + b


def header(n, version=12, start=1170000000):
    return struct.pack("<HIH", version, start, n)


def category(parent, name, colours=(0, 0, 0, 0), texts=(b"", b"", b"", b"")):
    out = struct.pack("<H", parent) + text(name) + struct.pack("<4I", *colours)
    return out + b"".join(text(t) for t in texts)


def element(day, ctgr=0, q=b"question", a=b"answer", ivl=1, rp=1, gr=4, stick=(0, 0)):
    out = struct.pack("<HHHI", day, day, ctgr, 1170000000 + day) + text(q) + text(a)
    return out + struct.pack("<5H2I", 0, 0, ivl, rp, gr, *stick)


SOUND = (header(3) + category(0, b"root") + category(0, b"languages", (1, 2, 3, 4),
         (b"q.png", b"a.png", b"Tahoma,10", b"")) + category(1, b"verbs")
         + element(1, 2, "być".encode()) + element(1, 1) + element(4, 0, b"", b"")
         + element(9, 2, b"<b>bold</b>", b"a\nb", stick=(7, 7)))

FILES = {
    "empty_database.bin": header(1) + category(0, b"root"),
    "sound.bin": SOUND,
    "old_version.bin": header(1, version=11) + category(0, b"root"),
    "empty_file.bin": b"",
    "version_only.bin": struct.pack("<H", 12),
    "cut_in_header.bin": header(1)[:5],
    "cut_in_category.bin": (header(1) + category(0, b"root"))[:20],
    "cut_in_last_hstick.bin": SOUND[:-4],
    "duplicate_categories.bin": header(2) + category(0, b"dup") + category(1, b"dup")
    + element(1, 0) + element(2, 1),
    "missing_category.bin": header(2) + category(0, b"a") + category(1, b"b") + element(1, 2),
    "long_question.bin": header(1) + category(0, b"root") + element(1, 0, b"q" * 9000),
    "clamped_fields.bin": header(1) + category(0, b"root") + element(1, 0, ivl=3000, rp=200),
    "forward_parents.bin": header(3) + category(2, b"x") + category(0, b"y") + category(7, b"z")
    + element(1, 2),
    "out_of_order.bin": header(1) + category(0, b"root") + element(5) + element(2) + element(5),
    "name_129.bin": header(1) + category(0, b"n" * 129),
    "name_130_fatal.bin": header(1) + category(0, b"n" * 130),
    "empty_category_name.bin": header(2) + category(0, b"") + category(1, b"x") + element(1, 1),
    "stray_byte_at_end.bin": header(1) + category(0, b"root") + element(1) + b"\x07",
}

os.makedirs(OUT, exist_ok=True)
for name, data in FILES.items():
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)
