#!/usr/bin/env python3
"""Writes data/Cursor.f16, the driver's mouse pointer: a classic arrow.

Drawn here: '#' is the black outline, 'o' the white body, '.' transparent.
The file format is described in driver/pointer.h.
"""
import struct
import sys

ARROW = [
    "#...............",
    "##..............",
    "#o#.............",
    "#oo#............",
    "#ooo#...........",
    "#oooo#..........",
    "#ooooo#.........",
    "#oooooo#........",
    "#ooooooo#.......",
    "#oooooooo#......",
    "#ooooo#####.....",
    "#oo#oo#.........",
    "#o#.#oo#........",
    "##..#oo#........",
    "#....#oo#.......",
    ".....####.......",
]


def main(path):
    screen, pointer = [], []
    for row in ARROW:
        s = p = 0
        for column, c in enumerate(row):
            bit = 0x8000 >> column
            if c == ".":
                s |= bit
            elif c == "o":
                p |= bit
        screen.append(s)
        pointer.append(p)
    data = b"F16C" + bytes([1, 0, 0, 0]) + struct.pack("<16H", *screen) + struct.pack("<16H", *pointer)
    assert len(data) == 72
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "data/Cursor.f16")
