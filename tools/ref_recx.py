#!/usr/bin/env python3
"""Independent readers for the record-file tests (mne, openpyxl, struct).

Usage:
  ref_recx.py edf PATH        read an EDF or BDF file with mne and print JSON:
                              channels, sfreq, n_times, data (in uV, channel-wise),
                              annotations [onset, duration, text], meas_date
  ref_recx.py xlsx PATH       read a workbook with openpyxl and print JSON: sheets in
                              order, the active sheet, per sheet its cells
                              [row, column, type, value], per sheet its column widths
                              {letter: width}, the package's parts, and per chart part
                              its series count, range formulas, bar directions and
                              title texts
  ref_recx.py csvbin PATH     parse the binary form of a typed CSV table with struct
                              and print JSON: names, types, sizes, rows
  ref_recx.py mkedf PATH      write a small EDF+C fixture: 2 signals "A" and "B",
                              250 Hz in 0.2 s data records, 52 records (10.4 s),
                              sample k of A = k % 200 - 100, of B = 3 * (k % 50),
                              one annotation "mark" at 1.5 s
"""
import json
import struct
import sys


def read_edf(path):
    import mne
    mne.set_log_level("ERROR")
    read = mne.io.read_raw_bdf if path.lower().endswith(".bdf") else mne.io.read_raw_edf
    raw = read(path, preload=True, verbose="ERROR")
    data = raw.get_data() * 1e6
    return {
        "channels": raw.ch_names,
        "sfreq": float(raw.info["sfreq"]),
        "n_times": int(raw.n_times),
        "data": [[round(float(v), 4) for v in ch] for ch in data],
        "annotations": [[float(a["onset"]), float(a["duration"]), a["description"]] for a in raw.annotations],
        "meas_date": raw.info["meas_date"].isoformat() if raw.info["meas_date"] else None,
    }


def read_xlsx(path):
    import openpyxl
    wb = openpyxl.load_workbook(path)
    out = {"sheets": wb.sheetnames, "active": wb.active.title, "cells": {}, "widths": {}}
    for ws in wb.worksheets:
        out["widths"][ws.title] = {k: d.width for k, d in ws.column_dimensions.items()
                                   if d.customWidth and d.width is not None}
        cells = []
        for row in ws.iter_rows():
            for c in row:
                if c.value is not None:
                    cells.append([c.row, c.column, c.data_type, c.value])
        out["cells"][ws.title] = cells
    import zipfile
    with zipfile.ZipFile(path) as z:
        out["parts"] = sorted(z.namelist())
        out["chart_series"] = {n: z.read(n).decode().count("<c:ser>") for n in z.namelist()
                               if n.startswith("xl/charts/chart")}
        out["chart_refs"] = {n: sorted(set(__import__("re").findall(r"<c:f>([^<]*)</c:f>", z.read(n).decode())))
                             for n in z.namelist() if n.startswith("xl/charts/chart")}
        out["chart_bar_dir"] = {n: __import__("re").findall(r'<c:barDir val="([^"]*)"', z.read(n).decode())
                                for n in z.namelist() if n.startswith("xl/charts/chart")}
        out["chart_titles"] = {n: __import__("re").findall(r"<a:t>([^<]*)</a:t>", z.read(n).decode())
                               for n in z.namelist() if n.startswith("xl/charts/chart")}
    return out


def read_csvbin(path):
    with open(path, "rb") as f:
        data = f.read()
    lines = []
    pos = 0
    for _ in range(4):
        end = data.index(b"\n", pos)
        lines.append(data[pos:end].decode("utf-8"))
        pos = end + 1
    assert lines[0] == "[Binary]", lines[0]
    names = lines[1].split(";")[:-1]
    types = lines[2].split(";")[:-1]
    sizes = [int(s) for s in lines[3].split(";")[:-1]]
    codes = {"int8": ">b", "int16": ">h", "int32": ">i", "int": ">i", "int64": ">q", "float": ">f",
             "double": ">d"}
    rows = []
    while pos < len(data):
        row = []
        for t, s in zip(types, sizes):
            code = codes[t]
            assert struct.calcsize(code) == s, (t, s)
            row.append(struct.unpack_from(code, data, pos)[0])
            pos += s
        rows.append(row)
    return {"names": names, "types": types, "sizes": sizes, "rows": rows}


def field(text, width):
    b = text.encode("ascii")
    assert len(b) <= width
    return b + b" " * (width - len(b))


def make_edf(path):
    ns, rate, rec_dur, nrec = 2, 250, 0.2, 52
    per = int(rate * rec_dur)
    labels = ["A", "B", "EDF Annotations"]
    tal_bytes = 60
    h = b"".join([
        field("0", 8), field("X X X X", 80), field("Startdate 05-MAR-2024 X X X", 80),
        field("05.03.24", 8), field("14.07.09", 8), field(str(256 * (ns + 2)), 8), field("EDF+C", 44),
        field(str(nrec), 8), field("0.2", 8), field(str(ns + 1), 4)])
    h += b"".join(field(l, 16) for l in labels)
    h += b"".join(field("", 80) for _ in labels)
    h += b"".join(field(u, 8) for u in ["uV", "uV", ""])
    h += b"".join(field(v, 8) for v in ["-32768", "-32768", "-1"])
    h += b"".join(field(v, 8) for v in ["32767", "32767", "1"])
    h += b"".join(field(v, 8) for v in ["-32768", "-32768", "-32768"])
    h += b"".join(field(v, 8) for v in ["32767", "32767", "32767"])
    h += b"".join(field("", 80) for _ in labels)
    h += b"".join(field(str(v), 8) for v in [per, per, tal_bytes // 2])
    h += b"".join(field("", 32) for _ in labels)
    body = b""
    for r in range(nrec):
        a = [(r * per + i) % 200 - 100 for i in range(per)]
        b = [3 * ((r * per + i) % 50) for i in range(per)]
        body += struct.pack("<%dh" % per, *a) + struct.pack("<%dh" % per, *b)
        onset = "%g" % (r * rec_dur)
        tal = ("+%s\x14\x14\x00" % onset).encode()
        if r == 7:
            tal += b"+1.5\x14mark\x14\x00"
        body += tal + b"\x00" * (tal_bytes - len(tal))
    with open(path, "wb") as f:
        f.write(h + body)


def main():
    cmd, path = sys.argv[1], sys.argv[2]
    if cmd == "mkedf":
        make_edf(path)
        print("ok")
        return
    result = {"edf": read_edf, "xlsx": read_xlsx, "csvbin": read_csvbin}[cmd](path)
    print(json.dumps(result, default=str))


if __name__ == "__main__":
    main()
