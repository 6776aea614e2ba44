#!/usr/bin/env python3
"""Writes the seed corpus of the sync transfer fuzz target: whole downloads
and uploads against the target's seeded database (ids 1-3, queue entries
new0/entry0 and new1/entry1 in category 0, categories root and child), and
the malformed ones the device must refuse.

Input layout: byte 0 = 0 download, 1 upload; then the server's bytes.

Run from the repository root: tools/make_sync_transfer_corpus.py
The output in fuzz/corpus/sync_transfer_fuzz/ is checked in."""

import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(__file__), "..", "fuzz", "corpus", "sync_transfer_fuzz")


def stream(data):
    c = zlib.compressobj(3, zlib.DEFLATED, 15, 9)
    return c.compress(data) + c.flush()


def chunk(b):
    return struct.pack("<H", len(b)) + b


def text(s, size="<H"):
    return struct.pack(size, len(s)) + s


def element(id_, q, a, day, ctgr=0):
    fields = struct.pack("<8H2I", day, 0, ctgr, 3, 3, 5, 2, 4, 0, 0)
    return b"\x01" + text(q) + text(a) + struct.pack("<I", id_) + fields


def queue_entry(ctgr, q, a):
    return b"\x02" + struct.pack("<H", ctgr) + text(q) + text(a)


def queue_key(ctgr, q, a):
    return struct.pack("<HII", ctgr, zlib.crc32(q), zlib.crc32(a))


def category(name, parent):
    return text(name, "<B") + struct.pack("<4IH", 1, 2, 3, 4, parent) + b"\x00" * 4


def table(records):
    return b"\x05" + struct.pack("<H", len(records)) + b"".join(records)


WEIGHTS = struct.pack("<160f", *([0.125] * 160))


def user_cases(cases):
    if not cases:
        return struct.pack("<I", 0)
    s = stream(b"".join(struct.pack("<5f", *c) for c in cases))
    return struct.pack("<I", len(s)) + s


def download(commands, cases=((0.1, 0.2, 0.3, 0.6, 0.1),)):
    return b"\x00" + chunk(stream(commands)) + WEIGHTS + user_cases(cases)


def upload(requests):
    return b"\x01" + chunk(stream(requests))


SEEDS = {
    "download_every_command": download(
        element(2, b"two again", b"", 9) + element(8, b"eight", b"answer", 1, 1)
        + b"\x03" + struct.pack("<I", 3) + queue_entry(1, b"queued", b"later")
        + b"\x04" + queue_key(0, b"new0", b"entry0")
        + table([category(b"root", 0), category(b"child", 0), category(b"grandchild", 1)])),
    "download_command_6_only": download(b"\x06", cases=()),
    "download_delete_then_update": download(
        b"\x03" + struct.pack("<I", 1) + element(1, b"back", b"again", 2) + b"\x06"),
    "download_table_parent_cycle": download(table([category(b"a", 1), category(b"b", 0)])),
    "download_stray_byte": download(table([category(b"root", 0)]) + b"\x07"),
    "download_huge_table": download(b"\x05" + struct.pack("<H", 65535) + category(b"root", 0)),
    "download_unknown_command": download(b"\x09"),
    "download_short_weights": b"\x00" + chunk(stream(b"\x06")) + WEIGHTS[:100],
    "download_partial_case": b"\x00" + chunk(stream(b"\x06")) + WEIGHTS
    + struct.pack("<I", len(stream(b"\x01" * 21))) + stream(b"\x01" * 21),
    "upload_every_request": upload(
        b"\x01" + struct.pack("<IB", 1, 7) + b"\x01" + struct.pack("<IB", 99, 6)
        + b"\x02" + queue_key(0, b"new1", b"entry1") + b"\x02" + queue_key(0, b"x", b"y")
        + b"\x05\x06"),
    "upload_nothing_asked": upload(b"\x06"),
    "upload_unknown_request": upload(b"\x03"),
    "upload_cut_request": upload(b"\x01\x01\x00"),
    "upload_two_streams": upload(b"\x06") + chunk(stream(b"\x06")),
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
