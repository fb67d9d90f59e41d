#!/usr/bin/env python3
"""Writes the small EDF/EDF+ reader fixtures of tests/records/data.

An independent writer: the header and data records are laid out byte by byte
from the EDF and EDF+ format definitions, without any EDF library, so the
reader is checked against files it did not produce itself.

Usage: make_edf_fixtures.py <output folder>
"""
import os
import struct
import sys


def field(text, width):
    data = text.encode("ascii")
    if len(data) > width:
        raise ValueError("field too long: %r" % text)
    return data + b" " * (width - len(data))


def num(value, width):
    text = ("%d" % value) if isinstance(value, int) else ("%g" % value)
    return field(text, width)


class Signal:
    def __init__(self, label, per_record, phys=(-32768, 32767), dig=(-32768, 32767),
                 dim="uV", prefilter="", annotation=False):
        self.label = label
        self.per_record = per_record
        self.phys = phys
        self.dig = dig
        self.dim = dim
        self.prefilter = prefilter
        self.annotation = annotation


def header(signals, records, duration, plus=None, start=("01.02.24", "10.00.00"),
           patient="X X X X", recording="Startdate 01-FEB-2024 X X X", records_field=None,
           duration_field=None, signals_field=None, bdf=False):
    ns = len(signals)
    out = b"\xffBIOSEMI" if bdf else field("0", 8)
    out += field(patient, 80) + field(recording, 80)
    out += field(start[0], 8) + field(start[1], 8)
    out += num(256 * (ns + 1), 8)
    out += field(plus or "", 44)
    out += records_field if records_field is not None else num(records, 8)
    out += duration_field if duration_field is not None else num(duration, 8)
    out += signals_field if signals_field is not None else num(ns, 4)
    annotations = "BDF Annotations" if bdf else "EDF Annotations"
    out += b"".join(field(annotations if s.annotation else s.label, 16) for s in signals)
    out += b"".join(field("", 80) for s in signals)
    out += b"".join(field("" if s.annotation else s.dim, 8) for s in signals)
    out += b"".join(num(s.phys[0], 8) for s in signals)
    out += b"".join(num(s.phys[1], 8) for s in signals)
    out += b"".join(num(s.dig[0], 8) for s in signals)
    out += b"".join(num(s.dig[1], 8) for s in signals)
    out += b"".join(field(s.prefilter, 80) for s in signals)
    out += b"".join(num(s.per_record, 8) for s in signals)
    out += b"".join(field("", 32) for s in signals)
    assert len(out) == 256 * (ns + 1)
    return out


def tal_block(onset, annotations, size_bytes):
    """Time-keeping TAL of a record followed by its annotations, zero padded."""
    text = ("+%s\x14\x14\x00" % fmt_time(onset)).encode("ascii")
    for at, duration, desc in annotations:
        tal = "+%s" % fmt_time(at)
        if duration is not None:
            tal += "\x15%s" % fmt_time(duration)
        tal += "\x14%s\x14\x00" % desc
        text += tal.encode("utf-8")
    if len(text) > size_bytes:
        raise ValueError("annotations do not fit")
    return text + b"\x00" * (size_bytes - len(text))


def fmt_time(value):
    text = ("%.4f" % value).rstrip("0").rstrip(".")
    return text or "0"


def samples(values, bdf=False):
    """16-bit little-endian samples, or 24-bit ones for BDF."""
    if bdf:
        return b"".join((int(v) & 0xFFFFFF).to_bytes(3, "little") for v in values)
    return struct.pack("<%dh" % len(values), *values)


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def make_edfplus(records, rates, values, plus="EDF+C", subsecond=0.0, annotations=None,
                 record_onsets=None, prefilter="", labels=None, bdf=False, phys=(-32768, 32767), **kw):
    """values(signal, index) gives the digital sample of a signal. With bdf the
    file is BDF+ (24-bit samples, "BDF+C" unless plus says otherwise)."""
    annotations = annotations or {}
    dig = (-8388608, 8388607) if bdf else (-32768, 32767)
    if bdf and plus.startswith("EDF"):
        plus = "BDF" + plus[3:]
    sigs = [Signal(labels[i] if labels else "S%d" % (i + 1), r, phys=phys, dig=dig, prefilter=prefilter)
            for i, r in enumerate(rates)]
    sigs.append(Signal("", 30, phys=(-1, 1), dig=dig, annotation=True))
    out = header(sigs, records, 1, plus=plus, bdf=bdf, **kw)
    for r in range(records):
        for i, rate in enumerate(rates):
            out += samples([values(i, r * rate + k) for k in range(rate)], bdf)
        onset = record_onsets[r] if record_onsets else subsecond + r
        out += tal_block(onset, annotations.get(r, []), 90 if bdf else 60)
    return out


def main(folder):
    os.makedirs(folder, exist_ok=True)
    corrupt = os.path.join(folder, "corrupt")
    os.makedirs(corrupt, exist_ok=True)

    # Sub-second start: header 10:00:00, first record at +0.5 s. Two signals
    # at 250 Hz, digital = physical (1 uV per step); an annotation at 1.25 s.
    write(os.path.join(folder, "subsecond.edf"),
          make_edfplus(4, [250, 250], lambda s, k: (k % 100) * (1 if s == 0 else -1), subsecond=0.5,
                       annotations={1: [(1.75, 0.5, "Start")], 2: [(2.5, None, "Second")]},
                       prefilter="HP:0.5Hz LP:40.0Hz BS:50.0Hz BS2:60.0Hz", labels=["ECG", "Omega"]))

    # End padding: one channel of 10000 samples (100 records of 100); sample k holds k % 30000.
    write(os.path.join(folder, "padding.edf"),
          make_edfplus(100, [100], lambda s, k: k % 30000, labels=["Ramp"]))

    # Discontinuous EDF+D: the second record starts at 5 s.
    write(os.path.join(folder, "discontinuous.edf"),
          make_edfplus(2, [10], lambda s, k: k, plus="EDF+D", record_onsets=[0.0, 5.0]))

    # Mixed rates: 100 and 50 samples per record.
    write(os.path.join(folder, "mixedrates.edf"),
          make_edfplus(3, [100, 50], lambda s, k: k))

    # Two annotations in the same millisecond (1.2341 s and 1.2344 s): the later one wins.
    write(os.path.join(folder, "samems.edf"),
          make_edfplus(2, [10], lambda s, k: k,
                       annotations={0: [(1.2341, None, "first")], 1: [(1.2344, None, "second")]}))

    # Plain EDF (not EDF+) with a free patient field; physical 2 uV per digital step.
    sigs = [Signal("Lead I", 10, phys=(-65536, 65534), dig=(-32768, 32767), dim="uV", prefilter="0")]
    data = header(sigs, 3, 1, plus="", patient="Patient One", recording="Plain recording")
    for r in range(3):
        data += samples([r * 10 + k for k in range(10)])
    write(os.path.join(folder, "plain.edf"), data)

    # Corrupted variants of a small valid EDF+ file (one signal, 10 Hz, 3 records).
    base_sigs = [Signal("A", 10), Signal("", 30, phys=(-1, 1), annotation=True)]

    def base(**kw):
        out = header(base_sigs, 3, 1, plus="EDF+C", **kw)
        for r in range(3):
            out += samples(list(range(10))) + tal_block(r, [], 60)
        return out

    valid = base()
    write(os.path.join(corrupt, "valid.edf"), valid)
    write(os.path.join(corrupt, "duration0.edf"), base(duration_field=num(0, 8)))
    write(os.path.join(corrupt, "durationneg.edf"), base(duration_field=num(-1, 8)))
    write(os.path.join(corrupt, "hugecount.edf"), base(records_field=num(99999999, 8)))
    write(os.path.join(corrupt, "countminus1.edf"), base(records_field=num(-1, 8)))
    write(os.path.join(corrupt, "zerosignals.edf"), base(signals_field=num(0, 4)))
    write(os.path.join(corrupt, "hugesignals.edf"), base(signals_field=num(9999, 4)))
    write(os.path.join(corrupt, "textcount.edf"), base(records_field=field("abc", 8)))
    write(os.path.join(corrupt, "shortheader.edf"), valid[:200])
    write(os.path.join(corrupt, "shortsignalheader.edf"), valid[:600])
    write(os.path.join(corrupt, "shortdata.edf"), valid[:len(valid) - 50])
    write(os.path.join(corrupt, "empty.edf"), b"")
    write(os.path.join(corrupt, "garbage.edf"), bytes(range(256)) * 4)
    # Samples per record 0 and digital min above max.
    sig0 = [Signal("A", 0), Signal("", 30, phys=(-1, 1), annotation=True)]
    out = header(sig0, 3, 1, plus="EDF+C")
    for r in range(3):
        out += tal_block(r, [], 60)
    write(os.path.join(corrupt, "zerosamples.edf"), out)
    sigd = [Signal("A", 10, dig=(100, -100)), Signal("", 30, phys=(-1, 1), annotation=True)]
    out = header(sigd, 3, 1, plus="EDF+C")
    for r in range(3):
        out += samples(list(range(10))) + tal_block(r, [], 60)
    write(os.path.join(corrupt, "digitalswap.edf"), out)
    # Only an annotation signal.
    siga = [Signal("", 30, phys=(-1, 1), annotation=True)]
    out = header(siga, 2, 1, plus="EDF+C")
    for r in range(2):
        out += tal_block(r, [], 60)
    write(os.path.join(corrupt, "annotationsonly.edf"), out)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "tests", "records", "data"))
