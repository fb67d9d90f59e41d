#!/usr/bin/env python3
"""Query fields of URLs, decoded by Python's urllib.parse.unquote.

    ref_parse_query.py URL...

Prints one JSON object per URL (one line each): the text after the first "?"
is split at "&"; empty parts and parts whose key (trimmed, then decoded) is
empty are skipped; the value is the rest after the first "=", decoded and not
trimmed; a later key replaces an earlier one. unquote decodes percent escapes
as UTF-8 and leaves "+" alone (unlike unquote_plus).
"""
import json
import sys
from urllib.parse import unquote


def fields(url):
    out = {}
    if "?" not in url:
        return out
    for part in url.split("?", 1)[1].split("&"):
        if part == "":
            continue
        key, _, value = part.partition("=")
        key = unquote(key.strip(" \t\n\r\f\v"))
        if key == "":
            continue
        out[key] = unquote(value)
    return out


for url in sys.argv[1:]:
    print(json.dumps(fields(url), ensure_ascii=False, sort_keys=True))
