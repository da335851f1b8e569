"""Reads layout files with tomllib and prints each document as JSON, one per line, in the order
of the arguments: the independent reader the layout writer is checked against."""
import json
import sys
import tomllib

for name in sys.argv[1:]:
    with open(name, "rb") as source:
        print(json.dumps(tomllib.load(source)))
