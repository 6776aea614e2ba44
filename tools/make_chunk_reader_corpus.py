#!/usr/bin/env python3
"""Writes the seed corpus of the chunk-stream reader's fuzz target: sound
streams cut into chunks in several ways, and the malformed ones the reader
must refuse.

Input layout: byte 0 = number of requests - 1; each request's size as 2 bytes
little-endian; then the server's bytes.

Run from the repository root: tools/make_chunk_reader_corpus.py
The output in fuzz/corpus/chunk_reader_fuzz/ is checked in."""

import os
import random
import struct
import zlib

OUT = os.path.join(os.path.dirname(__file__), "..", "fuzz", "corpus", "chunk_reader_fuzz")


def stream(data, strategy=zlib.Z_DEFAULT_STRATEGY):
    c = zlib.compressobj(3, zlib.DEFLATED, 15, 9, strategy)
    return c.compress(data) + c.flush()


def pieces(parts):
    """One zlib stream, each part ended by a sync flush, the last finished."""
    c = zlib.compressobj(3, zlib.DEFLATED, 15, 9)
    out = [c.compress(p) + c.flush(zlib.Z_SYNC_FLUSH) for p in parts[:-1]]
    return out + [c.compress(parts[-1]) + c.flush()]


def chunk(b):
    return struct.pack("<H", len(b)) + b


def chunked(s, sizes):
    out, at = b"", 0
    for n in sizes:
        out += chunk(s[at:at + n])
        at += n
    return out + (chunk(s[at:]) if at < len(s) else b"")


def case(requests, wire):
    return bytes([len(requests) - 1]) + b"".join(struct.pack("<H", n) for n in requests) + wire


rng = random.Random(7)
NOISE = bytes(rng.randrange(256) for _ in range(6000))
TEXT = b"question answer interval review grade " * 200
ABC = stream(b"abc")
HALVES = pieces([b"abc", b"def"])

FILES = {
    "empty_stream": case([0], chunk(stream(b""))),
    "one_field": case([3], chunk(ABC)),
    "fields_in_one_chunk": case([1, 2, 3, 4], chunk(stream(b"abbcccdddd"))),
    "request_across_chunks": case([100, 7000, 500], chunked(stream(TEXT), [20, 40])),
    "huffman_noise": case([5000, 1000], chunked(stream(NOISE, zlib.Z_HUFFMAN_ONLY), [1460, 4096])),
    "large_request": case([7600], chunk(stream(TEXT))),
    "trailer_alone": case([3], chunked(ABC, [len(ABC) - 4])),
    "zero_chunk_after_end": case([3, 1], chunk(ABC) + b"\0\0"),
    "zero_chunk_before_end": case([6], chunk(HALVES[0]) + b"\0\0"),
    "chunk_after_end": case([3, 1], chunk(ABC) + chunk(ABC)),
    "bytes_left_at_end": case([3], chunk(HALVES[0]) + chunk(HALVES[1])),
    "unread_byte": case([2], chunk(ABC)),
    "truncated_chunk": case([1], b"\x64\x00" + ABC),
    "huge_chunk_size": case([1], b"\xff\xff" + ABC),
    "broken_header": case([1], chunk(b"\x78\x00" + ABC[2:])),
    "broken_data": case([3], chunk(ABC[:2] + b"\xff\xff\xff\xff")),
    "half_chunk_size": case([1], b"\x05"),
    "no_wire": case([1, 1], b""),
}

os.makedirs(OUT, exist_ok=True)
for name, data in FILES.items():
    with open(os.path.join(OUT, name + ".bin"), "wb") as f:
        f.write(data)
