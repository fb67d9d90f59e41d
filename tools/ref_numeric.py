#!/usr/bin/env python3
"""Reference values for the numeric helpers, computed with numpy.

Writes tests/foundation/data/numeric_ref.json (seeded, reproducible):
    ref_numeric.py [output.json]
With --check FILE it recomputes and compares with FILE (exit 1 on mismatch).
"""
import json
import sys

import numpy as np

SIZES = [0, 1, 2, 3, 4, 5, 8, 17, 60]
WINDOWS = [2, 3, 5, 9]


def trunc_div(s, n):
    q = abs(int(s)) // int(n)
    return q if s >= 0 else -q


def smooth(x, n, kind):
    if n <= 1 or n >= len(x):
        return [v for v in x]
    win = np.lib.stride_tricks.sliding_window_view(np.asarray(x), n)
    if kind == "int":
        out = [trunc_div(int(s), n) for s in win.astype(np.int64).sum(axis=1)]
    elif kind == "float":
        out = [float(np.float32(s) / np.float32(n)) for s in win.astype(np.float32).sum(axis=1, dtype=np.float32)]
    else:
        out = [float(s / n) for s in win.sum(axis=1)]
    return out + [out[-1]] * (n - 1)


def median(x, kind):
    if len(x) == 0:
        return 0
    if kind == "int":
        s = np.sort(np.asarray(x, dtype=np.int64))
        n = len(s)
        if n % 2:
            return int(s[n // 2])
        return trunc_div(int(s[n // 2 - 1] + s[n // 2]), 2)
    if kind == "float":
        return float(np.median(np.asarray(x, dtype=np.float32)))
    return float(np.median(np.asarray(x, dtype=np.float64)))


def case(x, kind):
    dtype = {"double": np.float64, "float": np.float32, "int": np.int64}[kind]
    a = np.asarray(x, dtype=dtype)
    c = {"values": x, "median": median(x, kind)}
    if len(x):
        c["min"] = a.min().item()
        c["max"] = a.max().item()
        if kind == "int":
            c["average"] = trunc_div(int(a.sum()), len(x))
        else:
            c["average"] = float(a.mean(dtype=dtype))
    else:
        c["average"] = 0
    if kind != "int":
        c["sum"] = float(a.astype(np.float64).sum())
        c["mean"] = float(a.mean(dtype=dtype)) if len(x) else 0.0
        c["variance"] = float(a.var(ddof=1, dtype=dtype)) if len(x) > 1 else 0.0
        c["deviation"] = float(a.std(ddof=1, dtype=dtype)) if len(x) > 1 else 0.0
    c["smooth"] = {str(n): smooth(x, n, kind) for n in WINDOWS}
    if kind == "double":
        mp = []
        for h in (0, 2, 4):
            for i in range(len(x)):
                if h <= i and i + h < len(x):
                    mp.append([i, h, float(np.median(a[i - h:i + h + 1]))])
        c["medianParams"] = mp
    return c


def build():
    rng = np.random.default_rng(20261211)
    out = {"double": [], "float": [], "int": []}
    for n in SIZES:
        d = (rng.normal(0.0, 250.0, n) + 800.0).tolist()
        f = [float(v) for v in (rng.normal(0.0, 3.0, n)).astype(np.float32)]
        i = rng.integers(-1000, 1000, n).tolist()
        out["double"].append(case(d, "double"))
        out["float"].append(case(f, "float"))
        out["int"].append(case(i, "int"))
    # Values near the 32-bit limits: the int median and average must not overflow.
    big = [2147483647, 2147483646, 2147483600, 2147483645]
    out["int"].append(case(big, "int"))
    out["int"].append(case([-2147483648, -2147483647], "int"))
    return out


def main(argv):
    data = build()
    if len(argv) >= 3 and argv[1] == "--check":
        with open(argv[2]) as fh:
            stored = json.load(fh)
        if stored != json.loads(json.dumps(data)):
            print("numeric reference fixture is out of date: rerun tools/ref_numeric.py")
            return 1
        print("numeric reference fixture matches numpy")
        return 0
    path = argv[1] if len(argv) > 1 else "tests/foundation/data/numeric_ref.json"
    with open(path, "w") as fh:
        json.dump(data, fh, indent=None, separators=(",", ":"))
        fh.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
