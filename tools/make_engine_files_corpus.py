#!/usr/bin/env python3
"""Writes the seed corpus of the weights.bin / user_cases.bin fuzz target:
sound files of both kinds and the damaged ones the readers must cut, skip or
refuse. The target reads every input as both files.

Run from the repository root: tools/make_engine_files_corpus.py
The output in fuzz/corpus/engine_files_fuzz/ is checked in."""

import math
import os
import struct

OUT = os.path.join(os.path.dirname(__file__), "..", "fuzz", "corpus", "engine_files_fuzz")

NAN = float("nan")
INF = float("inf")
BIGGEST = struct.unpack("<f", struct.pack("<I", 0x7F7FFFFF))[0]


def floats(*values):
    return struct.pack("<%df" % len(values), *values)


def days(d):
    return math.sqrt(min(d, 2048) / 2048.0)


def case(scheduled, real, repetitions, grade, target):
    return floats(days(scheduled), days(real), min(repetitions, 128) / 128.0, grade / 5.0,
                  days(target))


# 160 weights of the size a trained network has.
WEIGHTS = floats(*[math.sin(k * 0.7) * 4.0 for k in range(160)])

# Hidden sums that cancel with every weight at the top of the range: a
# training step would overflow them.
HUGE = floats(*([BIGGEST, -BIGGEST, 0.0, 0.0] * 32 + [BIGGEST, -BIGGEST] * 16))

# Neighbours closer than the comparison's tolerance, shuffled (73 is prime
# to 200, so every k comes once).
CHAIN = b"".join(floats(k * 73 % 200 * 0.0001, 0.3, 0.1, 0.6, 0.2) for k in range(200))

FILES = {
    "empty.bin": b"",
    "one_case.bin": case(3, 3, 5, 4, 10),
    "two_cases_and_a_tail.bin": case(3, 3, 5, 4, 10) + case(45, 64, 2, 4, 195) + b"\x01" * 5,
    "weights_639.bin": WEIGHTS[:639],
    "weights_640.bin": WEIGHTS,
    "weights_700.bin": WEIGHTS + b"\xff" * 60,
    "nan_weight.bin": WEIGHTS[:77 * 4] + floats(NAN) + WEIGHTS[78 * 4:],
    "infinite_weight.bin": WEIGHTS[:159 * 4] + floats(-INF),
    "huge_weights.bin": HUGE,
    "odd_values.bin": floats(NAN, 0.1, 0.1, 0.6, 0.1) + floats(0.1, 0.1, 0.1, 0.6, INF)
    + floats(1e30, -1e30, 1e38, 0.6, -1e38) + floats(0.1, 0.1, 0.1, 1.2, 0.1)
    + floats(0.1, 0.1, 0.1, -7.0, 0.1) + floats(0.1, 0.1, 0.1, 13107.1, 0.1)
    + floats(0.1, 0.1, 0.1, 1e30, 0.1),
    "equal_cases.bin": case(40, 40, 3, 3, 10) + case(40, 40, 3, 3, 20) + case(40, 40, 3, 3, 30),
    "bad_cases.bin": case(20, 20, 3, 3, 30) + case(50, 50, 3, 5, 10) + case(10, 10, 3, 5, 5)
    + case(30, 20, 3, 0, 25) + case(40, 40, 3, 3, 60),
    "tolerance_chain.bin": CHAIN,
}

os.makedirs(OUT, exist_ok=True)
for name, data in FILES.items():
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)
