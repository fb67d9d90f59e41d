#!/usr/bin/env python3
"""Reads an EDF+ or BDF+ file with two independent tools and prints what they
see as JSON: python3-mne (read_raw_edf / read_raw_bdf) and biosig-tools
(save2gdf -JSON).

Usage: ref_edf_read.py <file> [samples per channel to print]
"""
import json
import os
import re
import subprocess
import sys
import warnings


def read_mne(path, count):
    import mne
    mne.set_log_level("ERROR")
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        if path.lower().endswith(".bdf"):
            raw = mne.io.read_raw_bdf(path, preload=True)
        else:
            raw = mne.io.read_raw_edf(path, preload=True)
    data = raw.get_data()
    meas = raw.info["meas_date"]
    return {
        "labels": list(raw.ch_names),
        "sfreq": float(raw.info["sfreq"]),
        "n_times": int(raw.n_times),
        "highpass": float(raw.info["highpass"]),
        "lowpass": float(raw.info["lowpass"]),
        # mne gives volts; microvolts here.
        "data": [[float(v) * 1e6 for v in row[:count]] for row in data],
        "meas_date": meas.strftime("%Y-%m-%d %H:%M:%S.%f") if meas is not None else None,
        "annotations": [[float(a["onset"]), float(a["duration"]), a["description"]]
                        for a in raw.annotations],
    }


def read_biosig(path):
    proc = subprocess.run(["save2gdf", "-JSON", path], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=60, check=True)
    text = proc.stdout.decode("utf-8", "replace")
    start = text.index("{")
    # save2gdf prints bare nan/inf for some fields.
    text = re.sub(r":\s*(-?nan|-?inf)\b", ": null", text[start:])
    info = json.loads(text)
    channels = [c for c in info.get("CHANNEL", []) if c.get("Label") not in ("EDF Annotations", "BDF Annotations")]
    return {
        "type": info.get("TYPE"),
        "labels": [c.get("Label") for c in channels],
        "rates": [c.get("Samplingrate") for c in channels],
        "digital": [[c.get("DigitalMinimum"), c.get("DigitalMaximum")] for c in channels],
        "physical": [[c.get("PhysicalMinimum"), c.get("PhysicalMaximum")] for c in channels],
        "units": [c.get("PhysicalUnit") for c in channels],
        "filters": [c.get("Filter") for c in channels],
        "records": info.get("NumberOfRecords"),
        "start": info.get("StartOfRecording"),
        "events": [[e.get("POS"), e.get("DUR"), e.get("Description")] for e in info.get("EVENT", [])],
    }


def main():
    path = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    with open(path, "rb") as f:
        head = f.read(256)
    out = {
        "reserved": head[192:236].decode("latin-1").strip(),
        "mne": read_mne(path, count),
        "biosig": read_biosig(path),
        "size": os.path.getsize(path),
    }
    print(json.dumps(out))


if __name__ == "__main__":
    main()
