#!/usr/bin/env python3
"""Reference heart-rate-variability statistics in numpy and scipy.

Usage:
  ref_hrv.py stats IN
      IN: a JSON object {"valid": accepted intervals in whole ms, "offset": the
      segment's first interval, "template": "Human" or "Rodent", "smoothing":
      true or false, "bands": [[name, from Hz, to Hz], ...]}.
      Prints JSON with
        "standard": mean, hr (60000 / mean), sdnn (ddof=1), rmssd (over the
          n - 1 differences), pnn50 (100 * NN50 // n), n;
        "recipe": pnn3, pnn5, pnn10 (100 * count // n), cv, the histogram
          indices mo, amo, min, max, vr, ti (or tirod), vbi, vri, arpi, and the
          spectrum values tp, hf, lf, vlf, hf_percent, lf_percent,
          vlf_percent, lf_hf, ic, with "spectrum" and "frequencies".
      The windows: up to 300 intervals from the offset for the time domain and
      the histogram, up to 258 for the spectrum.
  ref_hrv.py exact CSV OFFSET
      CSV: beats "sample,time_s,type" at 360 Hz. The exact intervals
      (sample differences / 360 * 1000 ms, not rounded), kept when within
      0.6 .. 1.4 of their median; over the up to 300 kept intervals from
      OFFSET the standard definitions: mean, hr, sdnn (ddof=1), rmssd and
      pnn50 = 100 * NN50 / n (a fraction, not cut).
  ref_hrv.py columns CSV
      CSV: beats "sample,time_s,type" at 360 Hz taken as R peaks (sample /
      360 x 1000 ms, kept to three decimals as a sidecar keeps them). The RR
      columns of an export from the millisecond series of tools/ref_rr.py:
      {"times": [...], "intervals": [...]}, one entry per accepted interval;
      a time is the sum of all intervals before it, rejected ones included.
  ref_hrv.py welch IN
      IN: a JSON list of intervals in ms. The tachogram (interval against the
      time of its end) resampled at 4 Hz by linear interpolation, detrended,
      scipy.signal.welch; prints JSON {"lf": power 0.04-0.15 Hz, "hf": power
      0.15-0.4 Hz}.

The spectrum recipe: the window of intervals, smoothed by a moving average
of 5 with integer means (the last mean repeated to the window's length; a
window of 5 or fewer values stays as it is), then squared; the beat index is
the time axis: with T the sum of the window in seconds, the sampling rate is
count / T. The amplitude spectrum is that of tools/ref_spectrum.py with a
20 % taper and a transform of the next power of two; a band sums the squared
amplitudes of the bins k * step with from <= f <= to; powers are sums times
the step.
"""
import json
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ref_spectrum import amplitude_spectrum  # noqa: E402


def smoothen(values, window=5):
    n = len(values)
    if window <= 1 or window >= n:
        return list(values)
    out = [sum(values[i:i + window]) // window for i in range(n - window + 1)]
    return out + [out[-1]] * (window - 1)


def time_domain(w):
    w = np.asarray(w, dtype=np.float64)
    n = len(w)
    mean = w.mean()
    d = np.diff(w)
    return {
        "n": n,
        "mean": mean,
        "hr": 60000.0 / mean,
        "sdnn": float(w.std(ddof=1)) if n > 1 else None,
        "rmssd": float(np.sqrt(np.mean(d ** 2))) if n > 1 else None,
    }


def pnn(w, x):
    d = np.abs(np.diff(np.asarray(w, dtype=np.int64)))
    return int(100 * int(np.sum(d > x)) // len(w))


def trimmed_histogram(values):
    keys, counts = np.unique(np.asarray(values, dtype=np.int64), return_counts=True)
    q = math.ceil(int(counts.max()) / 100.0)
    above = np.nonzero(counts > q)[0]
    if len(above) == 0:
        return np.array([], dtype=np.int64), np.array([], dtype=np.int64)
    return keys[above[0]:above[-1] + 1], counts[above[0]:above[-1] + 1]


def histogram_indices(values, template):
    keys, counts = trimmed_histogram(values)
    out = dict(mo=0, amo=0, min=0, max=0, vr=0, ti=0.0, tirod=0.0, vbi=0.0, vri=0.0, arpi=0.0)
    if len(keys) < 2:
        return out
    j = int(np.argmax(counts))  # the first of equal counts
    mo, amo = int(keys[j]), int(counts[j])
    lo, hi = int(keys[0]), int(keys[-1])
    vr = hi - lo
    out.update(mo=mo, amo=amo, min=lo, max=hi, vr=vr,
               ti=1e6 * amo / (2.0 * vr * mo), tirod=amo / (2.0 * vr * mo) * 6.4102564 * 1000.0,
               vbi=amo / vr, vri=1.0 / (vr * mo), arpi=amo / mo)
    return out


def spectrum_values(window, smoothing, bands):
    r = smoothen(list(window)) if smoothing else list(window)
    count = len(r)
    seconds = sum(r) / 1000.0
    rate = np.float32(count / seconds)
    nfft = 1 << int(math.ceil(math.log2(count))) if count > 1 else 1
    step = np.float32(rate) / np.float32(nfft)
    out = {"spectrum": [], "frequencies": []}
    if count <= 2:
        sums = {}
    else:
        squares = (np.asarray(r, dtype=np.float64) ** 2).astype(np.float32)
        amp = amplitude_spectrum(squares, 20.0, nfft)
        freqs = (np.arange(nfft // 2 + 1, dtype=np.float32) * step).astype(np.float32)
        sums = {name: 0.0 for name, _, _ in bands}
        for name, lo, hi in bands:
            inside = (freqs >= np.float32(lo)) & (freqs <= np.float32(hi))
            sums[name] = float(np.sum(amp[inside] ** 2))
        out["spectrum"] = amp.tolist()
        out["frequencies"] = freqs.astype(np.float64).tolist()

    def power(name):
        return sums.get(name, 0.0) * float(step)

    def div(a, b):
        if b == 0:
            return None
        return a / b

    tp, hf, lf, vlf = power("TP"), power("HF"), power("LF"), power("VLF")
    out.update(tp=tp, hf=hf, lf=lf, vlf=vlf,
               hf_percent=div(hf * 100.0, tp), lf_percent=div(100.0 * lf, tp), vlf_percent=div(100.0 * vlf, tp),
               lf_hf=div(sums.get("LF", 0.0), sums.get("HF", 0.0)), ic=(lf + hf) / max(vlf, 0.0001))
    return out


def stats(case):
    valid = [int(v) for v in case["valid"]]
    offset = int(case["offset"])
    window = valid[offset:offset + 300]
    standard = time_domain(window)
    standard["pnn50"] = pnn(window, 50)
    recipe = {"pnn3": pnn(window, 3), "pnn5": pnn(window, 5), "pnn10": pnn(window, 10)}
    recipe["cv"] = standard["sdnn"] * 100.0 / standard["mean"] if standard["sdnn"] is not None else None
    recipe.update(histogram_indices(window, case.get("template", "Human")))
    recipe.update(spectrum_values(valid[offset:offset + 258], bool(case.get("smoothing", True)), case["bands"]))
    return {"standard": standard, "recipe": recipe}


def exact(csv, offset):
    samples = np.loadtxt(csv, delimiter=",", skiprows=1, usecols=0).astype(np.int64)
    counts = np.diff(samples)  # intervals in samples
    rr = counts / 360.0 * 1000.0
    m = np.median(rr)
    keep = (rr >= 0.6 * m) & (rr <= 1.4 * m)
    w = rr[keep][offset:offset + 300]
    out = time_domain(w)
    # NN50 in whole samples: a difference of exactly 50 ms (18 samples) is not
    # above 50, whatever the floating point makes of it.
    differences = np.abs(np.diff(counts[keep][offset:offset + 300]))
    out["pnn50"] = 100.0 * float(np.sum(differences * 1000 > 50 * 360)) / len(w)
    kept = rr[keep]
    out["kept"] = int(len(kept))
    return out


def columns(csv):
    from ref_rr import series
    samples = np.loadtxt(csv, delimiter=",", skiprows=1, usecols=0)
    peaks = [float("%.3f" % (s / 360.0 * 1000.0)) for s in samples]
    filtered = np.asarray(series(peaks, "MS", 0)["filtered"], dtype=np.int64)
    starts = np.concatenate(([0], np.cumsum(np.abs(filtered))[:-1]))
    keep = filtered > 0
    return {"times": starts[keep].tolist(), "intervals": filtered[keep].tolist()}


def welch(intervals):
    from scipy import signal
    rr = np.asarray(intervals, dtype=np.float64)
    t = np.cumsum(rr) / 1000.0
    grid = np.arange(t[0], t[-1], 0.25)
    tachogram = np.interp(grid, t, rr)
    f, p = signal.welch(signal.detrend(tachogram), fs=4.0, nperseg=min(256, len(grid)))
    lf = float(np.trapz(p[(f >= 0.04) & (f < 0.15)], f[(f >= 0.04) & (f < 0.15)]))
    hf = float(np.trapz(p[(f >= 0.15) & (f < 0.4)], f[(f >= 0.15) & (f < 0.4)]))
    return {"lf": lf, "hf": hf}


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    mode = argv[1]
    if mode == "stats":
        result = stats(json.load(open(argv[2])))
    elif mode == "exact":
        result = exact(argv[2], int(argv[3]))
    elif mode == "columns":
        result = columns(argv[2])
    elif mode == "welch":
        result = welch(json.load(open(argv[2])))
    else:
        sys.stderr.write("unknown mode %s\n" % mode)
        return 2
    print(json.dumps(result))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
