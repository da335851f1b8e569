#!/usr/bin/env python3
"""Writes the engine parsers' fuzz seeds (corpus/): a column selector byte, then a row's text as
UTF-16 code units, little-endian, as EngineParsersFuzzer.cpp reads its input."""
import base64
import pathlib

HINT = "7503;1;" + base64.b64encode("git log --oneline".encode()).decode()
SEEDS = {
    "url-in-parentheses": (12, "see (https://example.com/a_(b)?q=1#top). ok"),
    "urls-of-each-scheme": (40, "ftp://h/x file:///tmp/y ssh://u@h git://h/r sftp://h mailto:a@b.org"),
    "compiler-location": (3, "src/main.cpp:12:5: error: expected ';'"),
    "diff-paths": (9, "--- a/TermEngine/links/LinkDetector.cpp\t+++ b/x"),
    "home-and-dots": (5, "~/notes/../todo.md ./run.sh* ../up/"),
    "wide-and-astral": (0x47, "\u4e00\u4e8c https://\u4f8b.jp/\U0001f600 path/\U0001f600.txt"),
    "command-hint": (0, HINT),
}


def main():
    folder = pathlib.Path(__file__).resolve().parent / "corpus"
    folder.mkdir(exist_ok=True)
    for name, (selector, text) in SEEDS.items():
        (folder / name).write_bytes(bytes([selector]) + text.encode("utf-16-le"))


if __name__ == "__main__":
    main()
