#!/usr/bin/python3
"""Outside references for the kit extras (extras/).

Modes:
  keyvalue PATH     prints, as JSON, the [key, value] pairs of a key/value
                    XML file as Python's xml.etree reads them: every "item"
                    element in document order with the text of its "key" and
                    "value" children.
  bands IN OUT      IN is a JSON list of cases {"rate", "smoothing", "nfft",
                    "samples", "bands": [[name, from, to], ...]}; OUT gets,
                    per case and band, the numpy figures of the rhythm table:
                    "percent" (band sum x 100 / spectrum sum), "powerIndex"
                    (band sum of squares x 100 / spectrum sum of squares),
                    "powerSum", "sum", "maximum" (null for an empty band),
                    "dominant" (the frequency of the band's largest value) and
                    "weighted" (the value-weighted mean frequency of the band),
                    over the amplitude spectrum of ref_spectrum.py (same
                    taper, padding and bins as the analyser).
"""
import json
import os
import sys
import xml.etree.ElementTree as ET

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ref_spectrum import amplitude_spectrum, band_bins  # noqa: E402


def keyvalue(path):
    root = ET.parse(path).getroot()
    pairs = []
    for item in root.iter("item"):
        pairs.append([item.findtext("key") or "", item.findtext("value") or ""])
    print(json.dumps(pairs))


def band_case(case):
    nfft = int(case["nfft"])
    amp = amplitude_spectrum(case["samples"], float(case["smoothing"]), nfft)
    step = np.float32(case["rate"]) / np.float32(nfft)
    freqs = np.arange(nfft // 2 + 1, dtype=np.float32) * step
    total = float(amp.sum())
    total_sq = float((amp * amp).sum())
    out = {}
    for name, lo, hi in case["bands"]:
        first, end = band_bins(freqs, np.float32(lo), np.float32(hi))
        values = amp[first:end]
        out[name] = {
            "percent": float(values.sum() * 100.0 / total),
            "powerIndex": float((values * values).sum() * 100.0 / total_sq),
            "powerSum": float((values * values).sum()),
            "sum": float(values.sum()),
            "maximum": float(values.max()) if values.size else None,
            "dominant": float(freqs[first + int(np.argmax(values))]) if values.size else 0.0,
            "weighted": float((values * freqs[first:end]).sum() / values.sum()) if values.sum() > 0 else 0.0,
        }
    return out


def main(argv):
    if len(argv) >= 3 and argv[1] == "keyvalue":
        keyvalue(argv[2])
        return 0
    if len(argv) >= 4 and argv[1] == "bands":
        cases = json.load(open(argv[2]))
        json.dump([band_case(c) for c in cases], open(argv[3], "w"))
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
