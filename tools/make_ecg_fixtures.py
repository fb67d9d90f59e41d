#!/usr/bin/env python3
"""Writes synthetic ECG records with known beat times for the analysis tests.

Each record is 5 minutes of one lead "ECG" (microvolts): P-QRS-T complexes
built from Gaussian waves, a heart rate that varies with breathing and a slow
rhythm, supraventricular premature beats (early, normal shape) and ventricular
ectopic beats (early, wide and tall, no P wave, followed by a full
compensatory pause), baseline wander, mains hum and white noise from a fixed
seed. The file is laid out byte by byte by make_edf_fixtures.make_edfplus
(EDF+ with 16-bit samples, or BDF+ with 24-bit samples), without any EDF
library, with the lead stored upright as outside recorders store it.

Beside each record <name> the beats are written to <name>.beats.csv in the
form of the shared MIT-BIH reference: "sample,time_s,type" (N normal, S
supraventricular premature, V ventricular ectopic); the time is the centre of
the R wave, the sample its nearest sample index.

Usage: make_ecg_fixtures.py <folder> [name:rate ...]
       (default: ecg250.edf:250 ecg256.edf:256 ecg250.bdf:250 ecg256.bdf:256;
        a name ending in ".bdf" gives a BDF+ file)
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_edf_fixtures as edf  # noqa: E402

SECONDS = 300
EDF_PHYS = (-6553.6, 6553.4)   # 0.2 uV per 16-bit step
BDF_PHYS = (-10000, 10000)     # about 0.0012 uV per 24-bit step


def beat_schedule(seconds, rng):
    """R-wave times (s) and types over the record."""
    times, kinds = [], []
    t = 0.6
    n = 0
    while t < seconds - 0.6:
        times.append(t)
        kind = "N"
        if n > 5 and n % 37 == 0:
            kind = "S"
        elif n > 5 and n % 53 == 0:
            kind = "V"
        kinds.append(kind)
        base = 0.85 + 0.04 * np.sin(2 * np.pi * 0.25 * t) + 0.025 * np.sin(2 * np.pi * 0.1 * t)
        base += rng.normal(0.0, 0.008)
        # the beat after this one comes early when this one is the last normal one
        nxt = n + 1
        if nxt > 5 and nxt % 37 == 0:
            step = 0.68 * base
        elif nxt > 5 and nxt % 53 == 0:
            step = 0.62 * base
        elif kind == "V":
            step = 2.0 * base - 0.62 * base  # compensatory pause
        else:
            step = base
        t += step
        n += 1
    return np.array(times), kinds


def wave(x, fs, centre, amplitude, width):
    lo = max(0, int((centre - 5 * width) * fs))
    hi = min(len(x), int((centre + 5 * width) * fs) + 1)
    if lo >= hi:
        return
    t = (np.arange(lo, hi) / fs - centre) / width
    x[lo:hi] += amplitude * np.exp(-0.5 * t * t)


def synthesize(fs, seconds, seed):
    rng = np.random.default_rng(seed)
    times, kinds = beat_schedule(seconds, rng)
    n = int(round(seconds * fs))
    x = np.zeros(n)
    for t, kind in zip(times, kinds):
        if kind == "V":
            wave(x, fs, t - 0.02, -150.0, 0.02)
            wave(x, fs, t, 1500.0, 0.028)
            wave(x, fs, t + 0.06, -400.0, 0.03)
            wave(x, fs, t + 0.30, -350.0, 0.06)
            continue
        wave(x, fs, t - 0.17, 150.0, 0.022)   # P
        wave(x, fs, t - 0.028, -120.0, 0.008)  # Q
        wave(x, fs, t, 1100.0, 0.010)         # R
        wave(x, fs, t + 0.028, -300.0, 0.009)  # S
        wave(x, fs, t + 0.27, 300.0, 0.045)   # T
    k = np.arange(n) / fs
    x += 150.0 * np.sin(2 * np.pi * 0.3 * k) + 100.0 * np.sin(2 * np.pi * 0.05 * k + 1.0)
    x += 10.0 * np.sin(2 * np.pi * 50.0 * k)
    x += rng.normal(0.0, 15.0, n)
    return x, times, kinds


def to_digital(x, phys, bdf):
    # The header holds the limits as "%g" text: scale by what a reader will parse.
    pmin, pmax = float("%g" % phys[0]), float("%g" % phys[1])
    dmin, dmax = (-8388608, 8388607) if bdf else (-32768, 32767)
    d = np.rint((x - pmin) / (pmax - pmin) * (dmax - dmin) + dmin)
    return np.clip(d, dmin, dmax).astype(np.int64)


def write_record(folder, name, fs, seed):
    bdf = name.lower().endswith(".bdf")
    x, times, kinds = synthesize(fs, SECONDS, seed)
    phys = BDF_PHYS if bdf else EDF_PHYS
    digital = to_digital(x, phys, bdf)
    data = edf.make_edfplus(SECONDS, [fs], lambda s, k: int(digital[k]), labels=["ECG"], bdf=bdf, phys=phys,
                            start=("05.03.24", "14.07.09"), recording="Startdate 05-MAR-2024 X X X")
    path = os.path.join(folder, name)
    edf.write(path, data)
    with open(path + ".beats.csv", "w") as f:
        f.write("sample,time_s,type\n")
        for t, kind in zip(times, kinds):
            f.write("%d,%.6f,%s\n" % (int(round(t * fs)), t, kind))
    return path


def main(argv):
    folder = argv[1] if len(argv) > 1 else "."
    os.makedirs(folder, exist_ok=True)
    specs = argv[2:] or ["ecg250.edf:250", "ecg256.edf:256", "ecg250.bdf:250", "ecg256.bdf:256"]
    for i, item in enumerate(specs):
        name, rate = item.rsplit(":", 1)
        print(write_record(folder, name, int(rate), 1000 + i))


if __name__ == "__main__":
    main(sys.argv)
