#!/usr/bin/python3
"""Reads an EDF/BDF file with mne and prints what the core tests compare as
JSON: sampling rate, sample count, channel names, annotations and the samples
of every channel in microvolts as mne gives them (the stored values)."""
import json
import sys
import warnings

import mne

warnings.simplefilter("ignore")
mne.set_log_level("ERROR")

path = sys.argv[1]
if path.lower().endswith(".bdf"):
    raw = mne.io.read_raw_bdf(path, preload=True, verbose="ERROR")
else:
    raw = mne.io.read_raw_edf(path, preload=True, verbose="ERROR")
data = raw.get_data() * 1e6
out = {
    "sfreq": float(raw.info["sfreq"]),
    "n_times": int(raw.n_times),
    "ch_names": raw.ch_names,
    "annotations": [
        {"onset": float(a["onset"]), "description": a["description"]} for a in raw.annotations
    ],
    "data": [[round(float(v), 4) for v in ch] for ch in data],
}
json.dump(out, sys.stdout)
