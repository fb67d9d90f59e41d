#!/usr/bin/env python3
"""Reference outputs of the digital filters, computed with scipy.signal.

Usage: ref_filters.py OUTDIR

Writes into OUTDIR raw little-endian arrays:
  x_<fs>.f32                      the test input at that rate (float32; the C++
                                  side reads exactly these values)
  sos_<lp|hp>_<N>_<fc>_<fs>.f64   sosfilt(butter(N, fc, btype, fs=fs, output='sos'), x)
  lfilter_<name>.f64              lfilter cases (input x_250)
  notch_<f0>_<bw>_<fs>.coef.f64   b0 b1 b2 a0 a1 a2 of the notch formulas (double)
  notch_<f0>_<bw>_<fs>.resp.f64   pairs (frequency, |H|) from freqz of those coefficients
  chain_<lpf>_<hpf>_<bsf>_<fs>.f64  notch -> low-pass -> high-pass on x_<fs>
and prints "ok" on success.
"""
import os
import sys

import numpy as np
from scipy import signal

RATES = (250, 500, 1000)
ORDERS = range(1, 9)
LOW_PASS = (40.0, 100.0)
HIGH_PASS = (0.5, 5.0)


def test_input(fs):
    n = 4 * fs
    t = np.arange(n) / fs
    rng = np.random.default_rng(20261212 + fs)
    x = (1.0 * np.sin(2 * np.pi * 1.3 * t) + 0.5 * np.sin(2 * np.pi * 17.0 * t)
         + 0.3 * np.sin(2 * np.pi * 50.0 * t) + 0.2 * np.sin(2 * np.pi * 0.2 * t)
         + 0.2 * rng.standard_normal(n) + 0.8)
    x[n // 3:] += 0.5  # a step, so the transients of every filter show
    return x.astype(np.float32)


def notch_coefficients(fs, f0, bw, btype="bandstop"):
    c = np.cos(2 * np.pi * np.float64(np.float32(f0) / np.float32(fs)))
    r = 1.0 - 3.0 * abs(bw) / fs
    k = (1.0 - 2.0 * r * c + r * r) / (2.0 - 2.0 * c)
    a = np.array([1.0, -2.0 * r * c, r * r])
    if btype == "bandstop":
        b = np.array([k, -2.0 * k * c, k])
    else:
        b = np.array([1.0 - k, 2.0 * (k - r) * c, r * r - k])
    return b, a


def design_order(n):
    # The filters round an odd order up to the next even one.
    return n + (n % 2)


def fmt(v):
    return ("%g" % v)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)

    def save(name, arr, dtype="<f8"):
        np.asarray(arr, dtype=dtype).tofile(os.path.join(out, name))

    inputs = {}
    for fs in RATES:
        x = test_input(fs)
        inputs[fs] = x
        save("x_%d.f32" % fs, x, "<f4")
        xd = x.astype(np.float64)
        for n in ORDERS:
            for fc in LOW_PASS:
                sos = signal.butter(design_order(n), fc, "lowpass", fs=fs, output="sos")
                save("sos_lp_%d_%s_%d.f64" % (n, fmt(fc), fs), signal.sosfilt(sos, xd))
            for fc in HIGH_PASS:
                sos = signal.butter(design_order(n), fc, "highpass", fs=fs, output="sos")
                save("sos_hp_%d_%s_%d.f64" % (n, fmt(fc), fs), signal.sosfilt(sos, xd))

    x250 = inputs[250].astype(np.float64)
    save("lfilter_b121_a200.f64", signal.lfilter([1, 2, 1], [2, 0, 0], x250))
    b4, a4 = signal.butter(4, 30.0, "lowpass", fs=250)
    save("lfilter_butter4.coef.f64", np.concatenate([b4, a4]))
    save("lfilter_butter4.f64", signal.lfilter(b4, a4, x250))
    b3 = [0.2, -0.1, 0.05, 0.3]
    a3 = [1.5, -0.6, 0.2]
    save("lfilter_mixed.f64", signal.lfilter(b3, a3, x250))

    for fs, f0, bw in ((250, 50.0, 1.0), (500, 50.0, 1.0), (1000, 60.0, 1.0), (250, 100.0, 1.0), (500, 50.0, 4.0)):
        b, a = notch_coefficients(fs, f0, bw)
        tag = "notch_%s_%s_%d" % (fmt(f0), fmt(bw), fs)
        save(tag + ".coef.f64", np.concatenate([b, a]))
        freqs = np.array([0.0, 1.0, f0 - 10, f0 - 2, f0 - 1, f0, f0 + 1, f0 + 2, f0 + 10, fs / 2.0])
        freqs = freqs[(freqs >= 0) & (freqs <= fs / 2.0)]
        _, h = signal.freqz(b, a, worN=freqs, fs=fs)
        save(tag + ".resp.f64", np.column_stack([freqs, np.abs(h)]).ravel())

    for fs, lpf, hpf, bsf in ((250, 40.0, 0.5, 50.0), (500, 70.0, 1.0, 50.0), (1000, 100.0, 0.5, 60.0),
                              (250, 0.0, 0.5, 0.0), (360, 0.0, 0.0, 100.0)):
        x = inputs[fs] if fs in inputs else test_input(fs)
        if fs not in inputs:
            save("x_%d.f32" % fs, x, "<f4")
        y = x.astype(np.float64)
        if bsf > 0:
            b, a = notch_coefficients(fs, bsf, 1.0)
            y = signal.lfilter(b, a, y)
        if lpf > 0:
            y = signal.sosfilt(signal.butter(4, lpf, "lowpass", fs=fs, output="sos"), y)
        if hpf > 0:
            y = signal.sosfilt(signal.butter(4, hpf, "highpass", fs=fs, output="sos"), y)
        save("chain_%s_%s_%s_%d.f64" % (fmt(lpf), fmt(hpf), fmt(bsf), fs), y)
    print("ok")


if __name__ == "__main__":
    main()
