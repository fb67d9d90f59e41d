#!/usr/bin/python3
"""numpy reference for the spectrum analyser (signal/spectrum).

Modes:
  fft IN OUT        IN holds blocks of (int32 n, n complex64); OUT receives
                    numpy.fft.fft of each block as n complex128.
  spectrum IN OUT   IN is a JSON list of cases {"rate", "smoothing", "nfft",
                    "samples", "bands": [[name, from, to], ...]}; OUT is a JSON
                    list with, per case, the amplitude spectrum, the bin
                    frequencies, the band bins and percentages, and the
                    dominant and weighted frequencies of every band.
  bench IN REPEATS  IN holds blocks of (int32 nfft, int32 N, float32
                    smoothing, N float32); prints one line per block:
                    "nfft fft_seconds spectrum_seconds" (median of REPEATS
                    runs of numpy.fft.fft and of the whole numpy spectrum).
"""
import json
import sys
import time

import numpy as np


def read_fft_blocks(path):
    raw = open(path, "rb").read()
    pos = 0
    while pos < len(raw):
        n = int(np.frombuffer(raw, dtype="<i4", count=1, offset=pos)[0])
        pos += 4
        data = np.frombuffer(raw, dtype="<c8", count=n, offset=pos)
        pos += 8 * n
        yield data


def taper_and_gain(n_samples, smoothing):
    """Cosine taper over the window edges: (1 - cos(2 pi k / n)) / 2, each
    coefficient rounded to float32; gain N / (N - n + sum(taper))."""
    share = min(max(smoothing / 100.0, 0.0), 0.5)
    n = int(2.0 * n_samples * share)
    if n <= 0:
        return n, None, 1.0
    k = np.arange(n, dtype=np.float64)
    taper = ((1.0 - np.cos(2.0 * np.pi * k / n)) / 2.0).astype(np.float32).astype(np.float64)
    # g = N - n, then every coefficient added in float32, one after another.
    terms = np.concatenate(([n_samples - n], taper)).astype(np.float32)
    g = np.cumsum(terms, dtype=np.float32)[-1]
    return n, taper, n_samples / float(g)


def amplitude_spectrum(samples, smoothing, nfft):
    x = np.asarray(samples, dtype=np.float64)
    N = x.size
    # The analyser sums the samples one by one in float32 before dividing.
    mean = np.cumsum(np.asarray(samples, dtype=np.float32), dtype=np.float32)[-1] / np.float32(N)
    x = x - float(mean)
    n, taper, gain = taper_and_gain(N, smoothing)
    if n > 0:
        half = n // 2
        x[:half] *= taper[:half]
        x[N - n + half:] *= taper[half:]
        x *= gain
    return np.abs(np.fft.rfft(x, nfft)) * 2.0 / N


def band_bins(freqs, lo, hi):
    """First bin with f >= lo and first bin with f >= hi (0 when none)."""
    first = np.nonzero(freqs >= lo)[0]
    end = np.nonzero(freqs >= hi)[0]
    return (int(first[0]) if first.size else 0), (int(end[0]) if end.size else 0)


def spectrum_case(case):
    nfft = int(case["nfft"])
    rate = float(case["rate"])
    amp = amplitude_spectrum(case["samples"], float(case["smoothing"]), nfft)
    step = np.float32(rate) / np.float32(nfft)
    freqs = (np.arange(nfft // 2 + 1, dtype=np.float32) * step).astype(np.float64)
    total = float(amp.sum())
    bands = {}
    for name, lo, hi in case.get("bands", []):
        first, end = band_bins(freqs.astype(np.float32), np.float32(lo), np.float32(hi))
        values = amp[first:end]
        entry = {"first": first, "end": end,
                 "percent": float(values.sum() * 100.0 / total) if total > 0 else 0.0}
        if values.size:
            entry["dominant"] = float(freqs[first + int(np.argmax(values))])
            entry["weighted"] = float((values * freqs[first:end]).sum() / values.sum()) if values.sum() > 0 else 0.0
        bands[name] = entry
    return {"spectrum": amp.tolist(), "frequencies": freqs.tolist(), "total": total, "bands": bands}


def bench(path, repeats):
    raw = open(path, "rb").read()
    pos = 0
    while pos < len(raw):
        nfft, n = (int(v) for v in np.frombuffer(raw, dtype="<i4", count=2, offset=pos))
        smoothing = float(np.frombuffer(raw, dtype="<f4", count=1, offset=pos + 8)[0])
        pos += 12
        samples = np.frombuffer(raw, dtype="<f4", count=n, offset=pos).astype(np.float64)
        pos += 4 * n
        padded = np.zeros(nfft, dtype=np.complex128)
        padded[:n] = samples
        fft_times = []
        spec_times = []
        for _ in range(repeats):
            t0 = time.perf_counter()
            np.fft.fft(padded)
            t1 = time.perf_counter()
            amplitude_spectrum(samples, smoothing, nfft)
            t2 = time.perf_counter()
            fft_times.append(t1 - t0)
            spec_times.append(t2 - t1)
        print(nfft, float(np.median(fft_times)), float(np.median(spec_times)))


def main(argv):
    if len(argv) < 4:
        sys.stderr.write(__doc__)
        return 2
    mode, src, dst = argv[1], argv[2], argv[3]
    if mode == "fft":
        with open(dst, "wb") as out:
            for block in read_fft_blocks(src):
                out.write(np.fft.fft(block.astype(np.complex128)).astype("<c16").tobytes())
        return 0
    if mode == "spectrum":
        cases = json.load(open(src))
        json.dump([spectrum_case(c) for c in cases], open(dst, "w"))
        return 0
    if mode == "bench":
        bench(src, int(dst))
        return 0
    sys.stderr.write("unknown mode %s\n" % mode)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
