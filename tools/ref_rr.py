#!/usr/bin/env python3
"""Reference RR series in numpy for the analysis tests.

Usage:
  ref_rr.py series PEAKS UNIT OFFSET
      PEAKS: a file with one R-peak time (ms) per line (the sidecar's RRData
      text); UNIT: BPM or MS; OFFSET: the first accepted interval of the
      histogram window. Prints JSON: raw, filtered, valid (ms), filtered_dim,
      valid_dim, min, max, min_dim, max_dim, histogram [[value, count]...],
      min_count, max_count, rhythmogram.
  ref_rr.py histogram VALUES UNIT OFFSET
      VALUES: a file with one accepted interval (ms) per line. Prints JSON:
      histogram, min_count, max_count.

Rules: intervals are differences of successive times truncated toward zero
to whole ms (taken in whole microseconds of the three-decimal times); an
interval is accepted when it lies within int(0.6 m) .. int(1.4 m) of the
median m of all intervals (the mean of the two middle ones, truncated) and is
above 0; a rejected positive interval is negated, one of 0 or below stays as
it is. BPM is (1000 / ms) * 60 in single precision, truncated toward zero.
The histogram counts the up to 300 converted values from OFFSET (np.unique)
and keeps the bins from the lowest to the highest one whose count exceeds
ceil(max count / 100).
"""
import json
import math
import sys

import numpy as np


def read_numbers(path):
    with open(path) as f:
        return [float(part) for part in f.read().split("\n") if part.strip()]


def to_unit(ms, unit):
    ms = np.asarray(ms, dtype=np.int64)
    if unit == "MS":
        return ms.astype(np.int64)
    v = ms.astype(np.float32)
    with np.errstate(divide="ignore"):
        bpm = np.where(v == 0, np.float32(0), (np.float32(1000) / v) * np.float32(60)).astype(np.float32)
    return np.trunc(bpm).astype(np.int64)


def int_median(values):
    s = sorted(values)
    n = len(s)
    if n == 0:
        return 0
    if n % 2:
        return s[n // 2]
    return int((s[n // 2 - 1] + s[n // 2]) / 2)


def histogram(valid_ms, unit, offset):
    converted = to_unit(valid_ms, unit)
    begin = max(offset, 0)
    end = min(len(converted), offset + 300)
    if begin >= end:
        return [], 0, 0
    keys, counts = np.unique(converted[begin:end], return_counts=True)
    max_count = int(counts.max())
    min_count = int(counts.min())
    q = math.ceil(max_count / 100.0)
    above = np.nonzero(counts > q)[0]
    if len(above) == 0:
        return [], min_count, max_count
    lo, hi = above[0], above[-1]
    return [[int(k), int(c)] for k, c in zip(keys[lo:hi + 1], counts[lo:hi + 1])], min_count, max_count


def series(peaks, unit, offset):
    micro = np.rint(np.asarray(peaks, dtype=np.float64) * 1000.0).astype(np.int64)
    d = np.diff(micro)
    raw = (np.sign(d) * (np.abs(d) // 1000)).astype(np.int64)
    m = int_median(raw.tolist())
    lo, hi = int(0.6 * m), int(1.4 * m)
    filtered = np.where((raw <= 0), raw, np.where((raw >= lo) & (raw <= hi), raw, -raw))
    valid = filtered[filtered > 0]
    out = {"raw": raw.tolist(), "filtered": filtered.tolist(), "valid": valid.tolist()}
    if len(valid) == 0:
        out.update(filtered_dim=[], valid_dim=[], min=0, max=0, min_dim=0, max_dim=0, rhythmogram=[])
    else:
        out["filtered_dim"] = to_unit(filtered, unit).tolist()
        out["valid_dim"] = to_unit(valid, unit).tolist()
        out["min"], out["max"] = int(valid.min()), int(valid.max())
        out["min_dim"] = int(to_unit([out["min"]], unit)[0]) if unit == "MS" else float(
            np.float32(1000) / np.float32(out["min"]) * np.float32(60))
        out["max_dim"] = int(to_unit([out["max"]], unit)[0]) if unit == "MS" else float(
            np.float32(1000) / np.float32(out["max"]) * np.float32(60))
        out["rhythmogram"] = out["filtered_dim"]
    if len(valid):
        offset = min(max(offset, 0), len(valid) - 1)
    else:
        offset = 0
    h, min_count, max_count = histogram(valid, unit, offset)
    out.update(histogram=h, min_count=min_count, max_count=max_count, offset=offset)
    return out


def main():
    cmd, path, unit, offset = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    if cmd == "series":
        result = series(read_numbers(path), unit, offset)
    else:
        h, min_count, max_count = histogram([int(v) for v in read_numbers(path)], unit, offset)
        result = {"histogram": h, "min_count": min_count, "max_count": max_count}
    print(json.dumps(result))


if __name__ == "__main__":
    main()
