#!/usr/bin/env python3
"""Reference mean, dispersion and standard deviation of the summary table.

Each argument is one column: its values separated by commas ("nan" and
"inf" allowed). Prints a JSON list with one object per column, computed with
numpy over the column's finite values:
    {"n": finite count, "mean": np.mean, "var": np.var(ddof=1), "std": np.std(ddof=1)}
mean is null without a finite value, var and std are null with fewer than two.
    ref_overall.py "812.5,790.25,nan" "1,2"
"""
import json
import sys

import numpy as np


def column(text):
    values = np.array([float(v) for v in text.split(",") if v != ""], dtype=np.float64)
    finite = values[np.isfinite(values)]
    n = int(finite.size)
    return {
        "n": n,
        "mean": float(np.mean(finite)) if n >= 1 else None,
        "var": float(np.var(finite, ddof=1)) if n >= 2 else None,
        "std": float(np.std(finite, ddof=1)) if n >= 2 else None,
    }


def main(args):
    print(json.dumps([column(a) for a in args]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
