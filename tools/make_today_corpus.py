#!/usr/bin/env python3
"""Writes the seed corpus of the today item's count: sound databases with
due and later elements, and the damaged files that must give a file state.

Run from the repository root: tools/make_today_corpus.py
The output in fuzz/corpus/today_count_fuzz/ and, the same seeds, in
fuzz/corpus/today_count_diff_fuzz/ is checked in. The fuzz target
fixes "now" at 1170000000 (2007-01-28); with the start below that is day 30."""

import os
import struct

CORPORA = os.path.join(os.path.dirname(__file__), "..", "fuzz", "corpus")
TARGETS = ("today_count_fuzz", "today_count_diff_fuzz")
START = 1170000000 - 30 * 86400


def text(b):
    return struct.pack("<H", len(b)) + b


def header(n, version=12, start=START):
    return struct.pack("<HIH", version, start, n)


def category(parent, name, texts=(b"", b"", b"", b"")):
    return struct.pack("<H", parent) + text(name) + struct.pack("<4I", 1, 2, 3, 4) + b"".join(
        text(t) for t in texts)


def element(day, q=b"question", a=b"answer"):
    return struct.pack("<HHHI", day, day, 0, START) + text(q) + text(a) + struct.pack(
        "<5H2I", 0, 0, 1, 1, 4, 0, 0)


ROOT = header(1) + category(0, b"root")
DUE = ROOT + element(0) + element(29) + element(30) + element(31) + element(400)

FILES = {
    "empty_database.bin": ROOT,
    "due_and_later.bin": DUE,
    "all_due.bin": ROOT + b"".join(element(d) for d in range(0, 31, 3)),
    "first_due_tomorrow.bin": ROOT + element(31),
    "nested_categories.bin": header(3) + category(0, b"root") + category(0, b"verbs", (
        b"q.png", b"", b"Tahoma,10", b"")) + category(1, "słówka".encode()) + element(5,
        "być".encode()),
    "empty_file.bin": b"",
    "old_version.bin": header(1, version=11) + category(0, b"root"),
    "version_only.bin": struct.pack("<H", 12),
    "cut_in_category.bin": ROOT[:20],
    "cut_in_due_element.bin": DUE[:-(len(element(400)) * 2 + 4)],
    "huge_category_count.bin": header(65535) + category(0, b"root"),
    "endless_category_text.bin": header(1) + struct.pack("<HH", 0, 65535) + b"root",
    "stray_byte_at_end.bin": DUE + b"\x07",
    # Where the count and load_bin part ways: the count stops at the first
    # later element, load_bin reads (and sorts, or refuses) everything.
    "out_of_order.bin": ROOT + element(5) + element(40) + element(3),
    "cut_after_later_day.bin": DUE + element(500)[:10],
    "overlong_category_name.bin": header(1) + category(0, b"n" * 130),
}

for target in TARGETS:
    out = os.path.join(CORPORA, target)
    os.makedirs(out, exist_ok=True)
    for name, data in FILES.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
