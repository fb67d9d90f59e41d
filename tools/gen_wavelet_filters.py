#!/usr/bin/python3
"""Writes the wavelet filter bank files (.flt) of resources/ECG/filters.

Run:  /usr/bin/python3 tools/gen_wavelet_filters.py [output folder]
      /usr/bin/python3 tools/gen_wavelet_filters.py --check [folder]

File format: four blocks (analysis low-pass, analysis high-pass, synthesis
low-pass, synthesis high-pass); each block is "count offset" on one line and
then one coefficient per line.  Every low-pass filter sums to 1 and every
high-pass filter to 0 (the orthonormal filters divided by sqrt(2)).

Conventions, taken from the four banks the program loads (inter1, bior13,
daub2, bior97, written verbatim below):
  orthogonal (daub, coif): h = reconstruction low-pass / sqrt(2),
      g[k] = (-1)^k h[n-1-k], synthesis pair = analysis pair;
  biorthogonal splines (bior N.M): analysis LP = dual spline filter of order M,
      synthesis LP = B-spline filter of order N, synthesis HP[k] = (-1)^k aLP[k],
      analysis HP = two leading zeros (none for bior31) + (-1)^(k+1) sLP[k];
  interpolating (interN): analysis LP = [1], synthesis HP = [1], synthesis LP =
      the Deslauriers-Dubuc interpolation filter of 2N points / 2, analysis HP
      = two leading zeros + (-1)^k sLP[k].
--check compares the files in the folder with this construction and the
orthogonal and bior1.x/2.x/3.x/4.4 banks with PyWavelets.
"""
import math
import os
import sys
from fractions import Fraction
from math import comb

import numpy as np

SQRT2 = math.sqrt(2.0)

# Banks written exactly as the program has always shipped them.
EXACT = {
    "inter1": [
        (1, 0, ["1"]),
        (5, 3, ["0", "0", "0.25", "-0.5", "0.25"]),
        (3, 1, ["0.25", "0.5", "0.25"]),
        (1, 0, ["1"]),
    ],
    "bior13": [
        (6, 3, ["-0.0625", "0.0625", "0.5", "0.5", "0.0625", "-0.0625"]),
        (4, 2, ["0", "0", "-0.5", "0.5"]),
        (2, 0, ["0.5", "0.5"]),
        (6, 2, ["-0.0625", "-0.0625", "0.5", "-0.5", "0.0625", "0.0625"]),
    ],
    "daub2": [
        (4, 1, ["0.34150635094622050000", "0.59150635094586690000", "0.15849364905377947000", "-0.09150635094586698200"]),
        (4, 1, ["-0.09150635094586698200", "-0.15849364905377947000", "0.59150635094586690000", "-0.34150635094622050000"]),
        (4, 1, ["0.34150635094622050000", "0.59150635094586690000", "0.15849364905377947000", "-0.09150635094586698200"]),
        (4, 1, ["-0.09150635094586698200", "-0.15849364905377947000", "0.59150635094586690000", "-0.34150635094622050000"]),
    ],
    "bior97": [
        (9, 5, ["0.02675", "-0.01686", "-0.07822", "0.26686", "0.60295", "0.26686", "-0.07822", "-0.01686", "0.02675"]),
        (9, 5, ["0", "0", "0.045635", "-0.02877", "-0.295635", "0.55754", "-0.295635", "-0.02877", "0.045635"]),
        (7, 4, ["-0.045635", "-0.02877", "0.295635", "0.55754", "0.295635", "-0.02877", "-0.045635"]),
        (9, 4, ["0.02675", "0.01686", "-0.07822", "-0.26686", "0.60295", "-0.26686", "-0.07822", "0.01686", "0.02675"]),
    ],
}

# (count, offset) of the four blocks of every biorthogonal and interpolating bank.
LAYOUT = {
    "bior13": [(6, 3), (4, 2), (2, 0), (6, 2)],
    "bior15": [(10, 5), (4, 2), (2, 0), (10, 4)],
    "bior22": [(5, 2), (5, 2), (3, 1), (5, 1)],
    "bior24": [(9, 4), (5, 2), (3, 1), (9, 3)],
    "bior26": [(13, 6), (5, 2), (3, 1), (13, 5)],
    "bior28": [(17, 8), (5, 2), (3, 1), (17, 7)],
    "bior31": [(4, 0), (4, 0), (4, 0), (4, 0)],
    "bior33": [(8, 0), (6, 0), (4, 0), (8, 0)],
    "bior35": [(13, 0), (6, 0), (4, 0), (12, 0)],  # declares 13 taps, 12 stored
    "bior37": [(16, 7), (6, 0), (4, 0), (16, 6)],
    "bior39": [(20, 0), (6, 0), (4, 0), (20, 0)],
    "bior46": [(15, 7), (7, 3), (5, 2), (15, 6)],
    "bior48": [(19, 9), (7, 3), (5, 2), (19, 8)],
    "bior97": [(9, 5), (9, 5), (7, 4), (9, 4)],
    "inter1": [(1, 0), (5, 3), (3, 1), (1, 0)],
    "inter2": [(1, 0), (9, 5), (7, 3), (1, 0)],
    "inter3": [(1, 0), (13, 7), (11, 5), (1, 0)],
}
# Taps actually written for a block (bior35's analysis low-pass lists one fewer than it declares).
STORED = {("bior35", 0): 12}


def polymul(a, b):
    out = [Fraction(0)] * (len(a) + len(b) - 1)
    for i, x in enumerate(a):
        for j, y in enumerate(b):
            out[i + j] += x * y
    return out


def spline_primal(n):
    """B-spline low-pass of order n, ((1 + z) / 2)^n, summing to 1."""
    p = [Fraction(1)]
    for _ in range(n):
        p = polymul(p, [Fraction(1, 2), Fraction(1, 2)])
    return p


def spline_dual(n, m):
    """Dual low-pass of the Cohen-Daubechies-Feauveau spline pair (n, m), summing to 1."""
    l = (n + m) // 2
    s2 = [Fraction(-1, 4), Fraction(1, 2), Fraction(-1, 4)]  # sin^2(w/2) as z^-1..z
    total = [Fraction(0)] * (2 * (l - 1) + 1)
    power = [Fraction(1)]
    for k in range(l):
        c = comb(l - 1 + k, k)
        # centre the k-th power inside the total
        start = (len(total) - len(power)) // 2
        for i, v in enumerate(power):
            total[start + i] += c * v
        power = polymul(power, s2)
    return polymul(spline_primal(m), total)


def dubuc(points):
    """Deslauriers-Dubuc interpolation filter of 2*points points (value 1 at the centre)."""
    taps = [Fraction(0)] * (4 * points - 1)
    centre = 2 * points - 1
    taps[centre] = Fraction(1)
    nodes = [2 * k - (2 * points - 1) for k in range(2 * points)]  # odd offsets from the midpoint
    # weight of sample at offset nodes[i] for the value at the midpoint 0 (Lagrange)
    for i, xi in enumerate(nodes):
        w = Fraction(1)
        for j, xj in enumerate(nodes):
            if j != i:
                w *= Fraction(0 - xj, xi - xj)
        taps[centre + xi] = w
    return taps


def strip(f):
    f = list(f)
    while f and f[0] == 0:
        f.pop(0)
    while f and f[-1] == 0:
        f.pop()
    return f


def fmt(x):
    v = float(x)
    return "0" if v == 0 else repr(v)


def orthogonal(name, pywt_name):
    import pywt
    h = np.asarray(pywt.Wavelet(pywt_name).rec_lo) / SQRT2
    n = len(h)
    g = [(-1) ** k * h[n - 1 - k] for k in range(n)]
    m = n // 2 - 1 if name.startswith("daub") else (n // 2) - 1
    blocks = [h, g, h, g]
    return [(n, m, [fmt(v) for v in b]) for b in blocks]


def biorthogonal(name):
    n, m = int(name[4]), int(name[5])
    alp = spline_dual(n, m)
    slp = spline_primal(n)
    shp = [(-1) ** k * v for k, v in enumerate(alp)]
    lead = [] if name == "bior31" else [Fraction(0), Fraction(0)]
    ahp = lead + [(-1) ** (k + 1) * v for k, v in enumerate(slp)]
    return build(name, [alp, ahp, slp, shp])


def interpolating(name):
    points = int(name[5])
    slp = [v / 2 for v in dubuc(points)]
    ahp = [Fraction(0), Fraction(0)] + [(-1) ** k * v for k, v in enumerate(slp)]
    return build(name, [[Fraction(1)], ahp, slp, [Fraction(1)]])


def build(name, filters):
    out = []
    for i, (f, (count, offset)) in enumerate(zip(filters, LAYOUT[name])):
        stored = STORED.get((name, i), count)
        assert len(f) == stored, (name, i, len(f), stored)
        out.append((count, offset, [fmt(v) for v in f]))
    return out


def all_banks():
    banks = dict(EXACT)
    for k in range(1, 11):
        banks["daub%d" % k] = orthogonal("daub%d" % k, "db%d" % k)
    banks["daub2"] = EXACT["daub2"]
    for k in range(1, 6):
        banks["coif%d" % k] = orthogonal("coif%d" % k, "coif%d" % k)
    for name in LAYOUT:
        if name.startswith("bior") and name not in EXACT:
            banks[name] = biorthogonal(name)
        elif name.startswith("inter") and name not in EXACT:
            banks[name] = interpolating(name)
    return banks


def render(name, blocks):
    lines = []
    for i, (count, offset, coeffs) in enumerate(blocks):
        if not (name == "bior97" and i == 0):
            lines.append("")
        lines.append("%d %d" % (count, offset))
        lines.extend(coeffs)
    return "\n".join(lines) + "\n"


def check(folder):
    import pywt
    failures = 0
    banks = all_banks()

    def fail(msg):
        nonlocal failures
        failures += 1
        print("FAIL", msg)

    for name, blocks in sorted(banks.items()):
        path = os.path.join(folder, name + ".flt")
        if not os.path.exists(path):
            fail("%s missing" % path)
            continue
        with open(path, encoding="ascii") as fh:
            if fh.read() != render(name, blocks):
                fail("%s differs from its construction" % name)
    # Orthogonal banks against PyWavelets.
    for family, count, pname in (("daub", 10, "db"), ("coif", 5, "coif")):
        for k in range(1, count + 1):
            name = "%s%d" % (family, k)
            w = pywt.Wavelet("%s%d" % (pname, k))
            h = np.array([float(c) for c in banks[name][0][2]])
            ref = np.asarray(w.dec_lo)[::-1] / SQRT2
            tol = 1e-12 if name != "daub2" else 1e-12 * 0 + 1e-11
            if len(h) != len(ref) or np.max(np.abs(h - ref)) > tol:
                fail("%s low-pass vs pywt %s" % (name, w.name))
            g = np.array([float(c) for c in banks[name][1][2]])
            if np.max(np.abs(np.abs(g) - np.abs(np.asarray(w.dec_hi)[::-1] / SQRT2))) > tol:
                fail("%s high-pass vs pywt %s" % (name, w.name))
            if abs(h.sum() - 1) > 1e-9 or abs(g.sum()) > 1e-9:
                fail("%s scaling" % name)
    # Biorthogonal banks against PyWavelets (non-zero taps, sign of high-pass free).
    pairs = {"bior13": "bior1.3", "bior15": "bior1.5", "bior22": "bior2.2", "bior24": "bior2.4",
             "bior26": "bior2.6", "bior28": "bior2.8", "bior31": "bior3.1", "bior33": "bior3.3",
             "bior35": "bior3.5", "bior37": "bior3.7", "bior39": "bior3.9", "bior97": "bior4.4"}
    for name, pname in pairs.items():
        w = pywt.Wavelet(pname)
        tol = 1e-5 if name == "bior97" else 1e-12
        refs = [w.dec_lo, w.dec_hi, w.rec_lo, w.rec_hi]
        for i in range(4):
            mine = np.array(strip([float(c) for c in banks[name][i][2]]))
            ref = np.array(strip(list(np.asarray(refs[i]) / SQRT2)))
            ok = len(mine) == len(ref) and (np.max(np.abs(mine - ref)) <= tol or np.max(np.abs(mine + ref)) <= tol)
            if not ok:
                fail("%s block %d vs pywt %s" % (name, i, pname))
    # Every bank: low-pass sums to 1, high-pass to 0 (bior35's stored taps).
    for name, blocks in banks.items():
        for i, (count, offset, coeffs) in enumerate(blocks):
            s = sum(float(c) for c in coeffs)
            want = 1.0 if i in (0, 2) else 0.0
            if name.startswith("inter") and i == 3:
                want = 1.0  # the lazy synthesis high-pass of the interpolating banks
            if abs(s - want) > 1e-4:
                fail("%s block %d sums to %g" % (name, i, s))
    # Spline pairs without a PyWavelets counterpart: biorthogonality of the low-passes.
    for name in ("bior46", "bior48"):
        a = np.array([float(c) for c in banks[name][0][2]])
        s = np.array([float(c) for c in banks[name][2][2]])
        c = np.convolve(a, s[::-1])
        mid = len(c) // 2 if len(c) % 2 else None
        centre = (len(a) - 1) // 2 + (len(s) - 1) - (len(s) - 1) // 2
        vals = c[centre % 2::2]
        target = np.zeros_like(vals)
        target[(centre - centre % 2) // 2] = 0.5
        if np.max(np.abs(vals - target)) > 1e-12:
            fail("%s low-pass pair is not biorthogonal" % name)
    print("checked %d filter banks, %d failures" % (len(banks), failures))
    return failures == 0


def main():
    args = sys.argv[1:]
    here = os.path.dirname(os.path.abspath(__file__))
    default = os.path.join(here, "..", "resources", "ECG", "filters")
    if args and args[0] == "--check":
        folder = args[1] if len(args) > 1 else default
        sys.exit(0 if check(folder) else 1)
    folder = args[0] if args else default
    os.makedirs(folder, exist_ok=True)
    for name, blocks in sorted(all_banks().items()):
        with open(os.path.join(folder, name + ".flt"), "w", encoding="ascii", newline="\n") as fh:
            fh.write(render(name, blocks))
    print("wrote %d filter files to %s" % (len(all_banks()), folder))


if __name__ == "__main__":
    main()
