#!/usr/bin/env python3
"""Writes the seed corpus of the package blobs fuzz target: the protobuf
messages of a package in the current layout, damaged ones, and zstd frames.

Run from the repository root: tools/make_package_blobs_corpus.py (needs the
zstd program, Debian's zstd). The output in fuzz/corpus/package_blobs_fuzz/ is checked in."""

import os
import subprocess

OUT = os.path.join(os.path.dirname(__file__), "..", "fuzz", "corpus", "package_blobs_fuzz")


def varint(n):
    out = b""
    while n >= 0x80:
        out += bytes([(n & 0x7F) | 0x80])
        n >>= 7
    return out + bytes([n])


def field(number, value):
    if isinstance(value, int):
        return varint(number << 3) + varint(value)
    return varint(number << 3 | 2) + varint(len(value)) + value


def zstd(data):
    # Level 3 without content size, as the packages have them.
    return subprocess.run(["zstd", "-3", "-q", "-c", "--no-content-size", "--no-check"],
                          input=data, stdout=subprocess.PIPE, check=True).stdout


def seeds():
    entry = field(1, b"kot.png") + field(2, 70) + field(3, bytes(range(20)))
    media = field(1, entry) + field(1, field(1, b"miau.mp3") + field(2, 4))
    template = field(1, b"{{Front}}") + field(2, b"{{FrontSide}}<hr id=answer>{{Back}}")
    return {
        "meta": field(1, 3),
        "media_list": media,
        "notetype_cloze": field(1, 1) + field(3, b".card { color: black; }"),
        "template": template,
        "field_config": field(3, b"Arial") + field(4, 20),
        "deck_kind": field(1, field(1, 1)),
        "fixed_fields": b"\x19" + bytes(8) + b"\x25" + bytes(4) + field(1, 0),
        "cut_length": field(1, b"abcdef")[:-2],
        "group": b"\x0b\x0c",
        "long_varint": b"\x08" + b"\xff" * 10 + b"\x01",
        "zstd_text": zstd(b"word " * 400),
        "zstd_media_list": zstd(media),
        "zstd_cut": zstd(b"0123456789" * 100)[:-6],
        "zstd_bomb": zstd(b"\0" * (4 << 20)),
    }


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, data in seeds().items():
        with open(os.path.join(OUT, name + ".bin"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
