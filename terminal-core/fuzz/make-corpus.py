#!/usr/bin/env python3
"""Writes the fuzz target's seed corpus (corpus/) from the escape sequences below.

Each seed is a program in CoreFuzzer.cpp's input form: columns, rows and a scrollback size,
then operations. Output goes in slices (operation 0, length - 1, bytes) between the other
operations, so the fuzzer starts from streams that reach deep into the parser and the screen.
"""
import pathlib

ESC = b"\x1b"
SEEDS = {
    "plain-text": [b"hello, world\r\n" * 20],
    "wrapped-lines": [b"abcdefghij" * 30, b"\xe4\xb8\x80" * 50],
    "sgr-and-colours": [ESC + b"[1;3;4:3;38;2;1;2;3;48;5;200mstyled" + ESC + b"[0m",
                        ESC + b"]4;1;rgb:ff/00/00" + ESC + b"\\", ESC + b"]12;#00ff00\x07"],
    "regions-and-scrolls": [ESC + b"[3;8r" + ESC + b"[8;1H" + b"line\n" * 12,
                            ESC + b"[?69h" + ESC + b"[2;9s" + ESC + b"[2S" + ESC + b"[3T"],
    "alternate-screen": [ESC + b"[?1049h" + b"x" * 200 + b"\n" * 30, ESC + b"[?1049l"],
    "insert-delete": [b"0123456789" * 8, ESC + b"[5;5H" + ESC + b"[3L" + ESC + b"[2M",
                      ESC + b"[4P" + ESC + b"[3@" + ESC + b"[5X" + ESC + b"[2'}" + ESC + b"[1'~"],
    "protected-wide": [ESC + b"[1\"q\xe2\x9d\xa4\xef\xb8\x8f" + ESC + b"[0\"q", ESC + b"[?2K"],
    "hyperlinks-graphemes": [ESC + b"]8;;http://x/" + ESC + b"\\link" + ESC + b"]8;;" + ESC + b"\\",
                             b"e\xcc\x81\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd"],
    "queries": [ESC + b"P+q544E;436F;5A5A" + ESC + b"\\", ESC + b"P$qm" + ESC + b"\\",
                ESC + b"[c" + ESC + b"[>c" + ESC + b"[6n" + ESC + b"[?2026$p"],
    "prompts": [ESC + b"]133;A" + ESC + b"\\$ " + ESC + b"]133;B" + ESC + b"\\ls\r\n",
                ESC + b"]133;C" + ESC + b"\\out\r\n" + ESC + b"]133;D;0" + ESC + b"\\"],
    "alignment": [b"\n" * 300, ESC + b"[48;5;4m" + ESC + b"#8"],
    "cursor-motion-runs": [b"line\r\n" * 40 + b"\xe4\xb8\x80" * 30,
                           ESC + b"[5;10H" + ESC + b"[3A" + ESC + b"[5C" + ESC + b"[2B" + ESC + b"[4D"
                           + ESC + b"[7G" + ESC + b"[2Z" + ESC + b"[9E" + ESC + b"[3F" + ESC + b"[4d"
                           + ESC + b"[;7f" + ESC + b"[999;999H" + ESC + b"[0A" + ESC + b"[K",
                           ESC + b"[2;8r" + ESC + b"[?69h" + ESC + b"[3;20s" + ESC + b"[?6h" + ESC
                           + b"[1;1H" + ESC + b"[30C" + ESC + b"[9B" + ESC + b"[G" + ESC + b"[?45h"
                           + ESC + b"[4D" + ESC + b"[1;2;3H" + ESC + b"[2A" + ESC + b"[1;31m"],
    "palette-cells": [b"".join(ESC + b"[38;5;%d;48;5;%dm" % (i * 7 % 256, i * 13 % 256)
                               + bytes([0x21 + i % 94]) for i in range(120)),
                      b"".join(ESC + b"[38;5;%dm" % i + b"x" + ESC + b"[48;5;%dm" % i + b"\a"
                               + ESC + b"[38;5;%dm" % (i + 1) + b"\xc3\xa9" for i in range(40))
                      + ESC + b"[?69h" + ESC + b"[3;20s" + ESC + b"[4h" + ESC + b"[38;5;1mab"],
    "one-digit-motion-pairs": [b"line\r\n" * 30,
                               (ESC + b"[3A" + ESC + b"[5C" + ESC + b"[2B" + ESC + b"[4D" + ESC
                                + b"[0Z" + ESC + b"[9E" + ESC + b"[1F" + ESC + b"[2K" + ESC
                                + b"[7G" + ESC + b"[3m" + ESC + b"[1;1H") * 20],
}


def write_op(chunk):
    out = bytearray()
    for start in range(0, len(chunk), 256):
        piece = chunk[start:start + 256]
        out += bytes([0, len(piece) - 1]) + piece
    return out


def program(slices, index):
    out = bytearray([80, 24, 16])
    for i, chunk in enumerate(slices):
        out += write_op(chunk)
        # Between slices: a resize (1 x 1 on every third seed), a render walk, a pin.
        shape = 0 if index % 3 == 0 else 40
        out += bytes([3, shape, 37 + i, 11 + i, 8, 16])
        out += bytes([5, 7, 0, 0, 3, 2, 1, 0])
    return bytes(out)


def main():
    folder = pathlib.Path(__file__).resolve().parent / "corpus"
    folder.mkdir(exist_ok=True)
    for index, (name, slices) in enumerate(SEEDS.items()):
        (folder / name).write_bytes(program(slices, index))


if __name__ == "__main__":
    main()
