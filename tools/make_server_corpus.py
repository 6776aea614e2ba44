#!/usr/bin/env python3
"""Writes the seed corpus of the server's fuzz target: whole conversations of a
device with the server (login, sync headers, summaries, upload answers,
weights) for every mode, and broken ones the server must turn away.

The server side is fixed in fuzz/server_messages_fuzz.cpp: account "fuzz" with
key "key", challenge 01 02 03 04, clock 1,700,000,000, and a stored version
with the root category, elements 1000 ("q1", "a1") and 2000 ("q2", "a2") and
the queue entry ("nq", "na").

Run from the repository root: tools/make_server_corpus.py
The output in fuzz/corpus/server_messages_fuzz/ is checked in."""

import hashlib
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(__file__), "..", "fuzz", "corpus", "server_messages_fuzz")

CHALLENGE = bytes([1, 2, 3, 4])
START = 1_300_000_000
NOW = 1_700_000_000
CHANGED = NOW - 600


def login(name=b"fuzz", key=b"key"):
    digest = hashlib.md5(CHALLENGE + key).digest()
    return b"\x01" + name.ljust(64, b"\0") + digest + b"1.4.19\0" + b"\0"


def header(mode, start=START, modified=CHANGED, now=NOW):
    return struct.pack("<BBBIII", 14, 1, mode, start, modified, now)


def stream(content):
    data = zlib.compress(content, 3)
    return struct.pack("<H", len(data)) + data


def fields(day=5, ctgr=0, rp=1):
    # tm_t_rpt, stm_t_rpt, ctgr, l_ivl, rl_l_ivl, ivl, rp, gr, sstick, hstick
    return struct.pack("<8H2I", day, day, ctgr, 0, 0, 3, rp, 4, 0, 0)


def crc(b):
    return zlib.crc32(b) & 0xFFFFFFFF


def text(b):
    return struct.pack("<H", len(b)) + b


def category(name, parent):
    return (bytes([len(name)]) + name + struct.pack("<4IH", 0, 0, 0, 0, parent) + b"\0" * 4)


def categories_crc(table):
    value = 0
    for name, parent in reversed(table):
        value = zlib.crc32(name, value)
        value = zlib.crc32(struct.pack("<4IH", 0, 0, 0, 0, parent), value)
    return value & 0xFFFFFFFF


ROOT = [(b"root", 0)]
STORED = [(1000, b"q1", b"a1", fields()), (2000, b"q2", b"a2", fields())]
QUEUE = [(0, b"nq", b"na")]


def summary(elements, queue, table, with_rp=True):
    out = struct.pack("<I", len(elements))
    for id_, q, a, f in elements:
        out += struct.pack("<I", id_)
        if with_rp:
            out += f[12:14]  # rp
        out += struct.pack("<III", crc(q), crc(a), crc(f))
    out += struct.pack("<I", len(queue))
    for ctgr, q, a in queue:
        out += struct.pack("<IIH", crc(q), crc(a), ctgr)
    return out + struct.pack("<I", categories_crc(table))


def tail(cases=b"", tag=2):
    return struct.pack("<I", len(cases) // 20) + cases + bytes([tag])


WEIGHTS = struct.pack("<160f", *[i / 200.0 for i in range(160)])
CASE = struct.pack("<5f", 0.25, 0.2, 0.3, 0.6, 0.35)


def autosync_upload():
    # Element 1000 has a new question, 3000 is new: the server asks for the
    # question of 1000 (selector 2) and all of 3000 (selector 7).
    elements = [(1000, b"q1 edited", b"a1", fields()), STORED[1], (3000, b"q3", b"a3", fields(9))]
    answers = text(b"q1 edited") + fields(9) + text(b"q3") + text(b"a3") + tail(CASE)
    return (login() + header(0) + stream(summary(elements, QUEUE, ROOT)) + stream(answers) +
            WEIGHTS)


def export_upload():
    # Element 2000 reviewed again (fields only), a new queue entry, a new
    # category table: requests 1 (selector 1), 2, 5, 6.
    table = ROOT + [(b"child", 0)]
    elements = [STORED[0], (2000, b"q2", b"a2", fields(rp=2))]
    queue = QUEUE + [(1, b"new", b"entry")]
    answers = (fields(rp=2) + text(b"new") + text(b"entry") + struct.pack("<H", 1) +
               struct.pack("<H", 2) + category(b"root", 0) + category(b"child", 0) + tail())
    return (login() + header(2) + stream(summary(elements, queue, table, with_rp=False)) +
            stream(answers) + WEIGHTS)


def seeds():
    in_sync = stream(summary(STORED, QUEUE, ROOT))
    yield "wrong_key", login(key=b"nope") + header(0)
    yield "not_a_login", b"\x02" * 89 + header(0)
    yield "unknown_command", login() + b"\x0f" + header(0)[1:]
    yield "autosync_in_sync_twice", login() + header(0) + in_sync + header(0) + in_sync
    yield "autosync_clock_wrong", login() + header(0, now=NOW - 3600) + in_sync
    yield "autosync_other_database", login() + header(0, start=START + 1) + in_sync
    yield "autosync_upload", autosync_upload()
    yield "import_download", (login() + header(1) +
                              stream(summary(STORED[:1], [], ROOT, with_rp=False)))
    yield "import_refused_then_autosync", (login() + header(1, start=START + 1) + header(0) +
                                           in_sync)
    yield "export_upload", export_upload()
    yield "export_overwrite_new_start", (login() + header(4, start=START + 5) +
                                         stream(summary(STORED, QUEUE, ROOT, with_rp=False)) +
                                         stream(tail()) + WEIGHTS)
    yield "summary_cut_short", login() + header(0) + in_sync[:20]
    yield "summary_huge_count", login() + header(0) + stream(struct.pack("<I", 0xFFFFFFFF))
    yield "stream_not_zlib", login() + header(0) + struct.pack("<H", 8) + b"notzlib!"
    yield "weights_not_finite", autosync_upload()[:-640] + b"\xff" * 640


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, data in seeds():
        with open(os.path.join(OUT, name + ".bin"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
