#!/usr/bin/env python3
"""Reference points of the scattergram (Poincaré plot) in numpy.

Usage: ref_poincare.py PEAKS UNIT OFFSET
    PEAKS: a file with one R-peak time (ms) per line; UNIT: BPM or MS;
    OFFSET: the first accepted interval of the analysis window.
Prints JSON: window (up to 300 accepted intervals in the unit from OFFSET,
the offset limited to the series) and pairs [[previous, interval], ...],
that is (w[:-1], w[1:]) of the window.
"""
import json
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ref_rr import read_numbers, series  # noqa: E402


def main():
    path, unit, offset = sys.argv[1], sys.argv[2], int(sys.argv[3])
    s = series(read_numbers(path), unit, offset)
    valid = np.asarray(s["valid_dim"], dtype=np.int64)
    w = valid[s["offset"]:s["offset"] + 300]
    pairs = np.stack([w[:-1], w[1:]], axis=1) if len(w) > 1 else np.zeros((0, 2), dtype=np.int64)
    print(json.dumps({"window": w.tolist(), "pairs": pairs.tolist()}))


if __name__ == "__main__":
    main()
