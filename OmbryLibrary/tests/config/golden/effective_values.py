"""Decodes settings files with tomllib and prints, as JSON, the values each sets for the given
paths (absent paths are left out). Arguments: the paths, "--", then the files."""
import json
import sys
import tomllib

split = sys.argv.index("--")
paths, files = sys.argv[1:split], sys.argv[split + 1:]
result = {}
for name in files:
    with open(name, "rb") as source:
        document = tomllib.load(source)
    found = {}
    for path in paths:
        table, key = path.split(".")
        if isinstance(document.get(table), dict) and key in document[table]:
            found[path] = document[table][key]
    result[name] = found
print(json.dumps(result))
