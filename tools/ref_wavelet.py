#!/usr/bin/python3
"""numpy reference for the wavelet tests.

Usage: ref_wavelet.py JOB.json  -> prints a JSON list with one result per case.

Cases:
  {"op": "fwt", "filter": path, "levels": L, "data": [...]}
      -> {"coeffs": [...] (buffer after decomposing L levels),
          "rebuilt": [...] (buffer after reconstructing the unchanged coefficients)}
      Straight re-implementation of the pyramid: analysis correlates with the
      filter taps around 2i (tap k at 2i + k - offset), synthesis interleaves
      the up-sampled bands; indexes outside a band of length C read |n| when
      |n| < C and sample C - 2 otherwise.
  {"op": "cwt", "kind": k, "freq": F, "fs": fs, "w0": w0, "mirror": 0/1,
   "left": a, "right": b, "data": [...]}
      -> {"out": [...], "half": L, "cut": bool}
      Wavelet from its formula, the signal padded by reflection (np.pad
      mode="reflect") or by edge values, correlation, divided by sqrt(scale).
"""
import json
import math
import sys

import numpy as np


def load_flt(path):
    tokens = open(path, encoding="ascii").read().split()
    pos = 0
    filters = []
    for _ in range(4):
        count = int(tokens[pos]); offset = int(tokens[pos + 1]); pos += 2
        taps = np.array([float(t) for t in tokens[pos:pos + count]]); pos += count
        filters.append((taps, offset))
    return filters


def bound(idx, c):
    a = np.abs(idx)
    return np.where(a < c, a, max(c - 2, 0))


def analysis(band, taps, offset):
    c = len(band)
    half = c // 2
    out = np.zeros(half)
    i2 = 2 * np.arange(half)
    for k, h in enumerate(taps):
        out += h * band[bound(i2 + k - offset, c)]
    return out


def synthesis(approx, detail, hs, mhs, gs, mgs):
    c = len(approx)
    out = np.zeros(2 * c)
    i = np.arange(c)
    for parity in (0, 1):
        acc = np.zeros(c)
        for taps, m, band in ((hs, mhs, approx), (gs, mgs, detail)):
            for j in range(-m, len(taps) - m):
                t = 2 * j + m + parity
                if 0 <= t < len(taps):
                    acc += taps[t] * band[bound(i - j, c)]
        out[parity::2] = 2 * acc
    return out


def fwt(case):
    (h, mh), (g, mg), (hs, mhs), (gs, mgs) = load_flt(case["filter"])
    x = np.array(case["data"], dtype=float)
    n = len(x)
    levels = case["levels"]
    buf = x.copy()
    work = np.zeros(n)
    dpos = n
    cur = n
    for _ in range(levels):
        dpos -= cur // 2
        band = buf[:cur].copy()
        work[:cur // 2] = analysis(band, h, mh)
        work[dpos:dpos + cur // 2] = analysis(band, g, mg)
        buf = work.copy()
        cur //= 2
    coeffs = buf.copy()
    table = [n >> (levels - i) for i in range(levels)]
    for i in range(levels):
        work = buf.copy()
        rebuilt = synthesis(work[:cur], work[dpos:dpos + cur], hs, mhs, gs, mgs)
        buf[:2 * cur] = rebuilt
        dpos += table[i]
        cur *= 2
    return {"coeffs": coeffs.tolist(), "rebuilt": buf.tolist(), "length": cur}


FACTORS = [0.22222, 0.15833, 1, 1, None, 0.2, 0.16, 0.224, 0.272, 0.316, 0.354, 0.388, 0.42]


def wavelet(kind, t, w0):
    g = np.exp(-t * t / 2)
    im = None
    if kind == 0: re = (1 - t ** 2) * g
    elif kind == 1: re = t * g
    elif kind == 2: re = (np.cos(6.28 * t) - np.sin(6.28 * t)) * g
    elif kind == 3: re = np.cos(6.28 * t) * g; im = np.sin(6.28 * t) * g
    elif kind == 4:
        c = math.exp(-w0 * w0 / 2)
        re = (np.cos(w0 * t) - c) * g; im = (np.sin(w0 * t) - c) * g
    elif kind == 5: re = g
    elif kind == 6: re = -t * g
    elif kind == 7: re = (t ** 2 - 1) * g
    elif kind == 8: re = (3 * t - t ** 3) * g
    elif kind == 9: re = (t ** 4 - 6 * t ** 2 + 3) * g
    elif kind == 10: re = (-t ** 5 + 10 * t ** 3 - 15 * t) * g
    elif kind == 11: re = (t ** 6 - 15 * t ** 4 + 45 * t ** 2 - 15) * g
    elif kind == 12: re = (-t ** 7 + 21 * t ** 5 - 105 * t ** 3 + 105 * t) * g
    return re, im


def cwt(case):
    kind = case["kind"]; w0 = case.get("w0", 0.0); fs = case["fs"]
    x = np.array(case["data"], dtype=float)
    n = len(x)
    f = 0.1589 * w0 if kind == 4 else FACTORS[kind]
    s = fs * f / case["freq"]
    # half length: stop at the 16th sample whose real part is below 1e-7
    re_pos, _ = wavelet(kind, np.arange(n) / s, w0)
    small = np.flatnonzero(np.abs(re_pos) < 1e-7)
    if len(small) > 15:
        half, cut = int(small[15]), True
    else:
        half, cut = n, False
    k = np.arange(-(half - 1), half)
    re, im = wavelet(kind, k / s, w0)
    pad = half - 1
    if case["mirror"]:
        # reflection without repeating the edge sample; valid while pad < n
        ext = np.pad(x, pad, mode="reflect") if pad > 0 else x
    else:
        left = case["left"] if case["left"] != 0 else x[0]
        right = case["right"] if case["right"] != 0 else x[-1]
        ext = np.concatenate([np.full(pad, left), x, np.full(pad, right)])
    out_re = np.correlate(ext, re, mode="valid")
    if im is not None:
        out_im = np.correlate(ext, im, mode="valid")
        mod = np.sqrt(out_re ** 2 + out_im ** 2)
        out = mod * (0.3990434422338111 if kind == 3 else 0.7512207717995425)
    elif kind == 2:
        out = out_re * 0.3990434422338111
    else:
        out = out_re
    return {"out": (out / math.sqrt(s)).tolist(), "half": half, "cut": cut}


def main():
    cases = json.load(open(sys.argv[1]))
    results = []
    for case in cases:
        results.append(fwt(case) if case["op"] == "fwt" else cwt(case))
    json.dump(results, sys.stdout)


if __name__ == "__main__":
    main()
