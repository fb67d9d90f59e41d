#!/usr/bin/python3
"""Reads a settings file with Python's own parsers, as an outside program would.

  ref_settings.py xml FILE NAME:KIND ...   decode the named elements of an XML settings file
  ref_settings.py json FILE                read a JSON settings file

KIND is one of int, float, bool, str, list (one <Item> per entry), map (one child
element per key), bytes (Base64, printed as hex) and point (two numbers "x;y").
Prints one JSON object: {"root": ..., "order": [...], "values": {...}}.
"""
import base64
import json
import sys
import xml.etree.ElementTree as ET


def decode(element, kind):
    text = element.text or ""
    if kind == "int":
        return int(text)
    if kind == "float":
        return float(text)
    if kind == "bool":
        if text not in ("true", "false"):
            raise ValueError("not a boolean: %r" % text)
        return text == "true"
    if kind == "str":
        return text
    if kind == "list":
        return [item.text or "" for item in element if item.tag == "Item"]
    if kind == "map":
        return {child.tag: child.text or "" for child in element}
    if kind == "bytes":
        return base64.b64decode(text, validate=True).hex()
    if kind == "point":
        x, y = text.split(";")
        return [float(x), float(y)]
    raise ValueError("unknown kind " + kind)


def main():
    mode, path = sys.argv[1], sys.argv[2]
    if mode == "xml":
        root = ET.parse(path).getroot()
        kinds = dict(arg.split(":", 1) for arg in sys.argv[3:])
        values = {}
        for child in root:
            if child.tag in kinds:
                values[child.tag] = decode(child, kinds[child.tag])
        out = {"root": root.tag, "order": [child.tag for child in root], "values": values}
    elif mode == "json":
        with open(path, encoding="utf-8") as f:
            pairs = json.load(f, object_pairs_hook=lambda p: p)
        out = {"root": "", "order": [k for k, _ in pairs], "values": dict(pairs)}
    else:
        raise SystemExit("unknown mode " + mode)
    json.dump(out, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
