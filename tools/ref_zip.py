#!/usr/bin/env python3
"""Reference zip archives for the tests, made and read by Python's zipfile.

  ref_zip.py make OUT.zip LAYOUT.json   writes an archive as the layout says
  ref_zip.py read ARCHIVE.zip         prints a JSON description of an archive

The layout is a JSON object:
  {"entries": [{"name": "a/b.edf",          entry name as stored
                "data": "base64",           file data (absent for folders)
                "method": "deflated",       "stored" or "deflated"
                "encoding": "default",      "default" (zipfile's choice: ASCII,
                                            else UTF-8 with bit 11), "utf-8"
                                            (UTF-8 bytes without bit 11) or
                                            "cp437" (without bit 11)
                "symlink": false},          a Unix symbolic link entry
               ...],
   "patch": [{"entry": 0, "kind": "crc"}],  "crc": a wrong CRC; "longer": the
                                            declared size 10 bytes short of the
                                            data; "encrypted": bit 0 set;
                                            "method": compression method 99;
                                            in the central header only, past
                                            the end of the archive: "extra" and
                                            "comment" (lengths of 49997),
                                            "offset" (of the local header) and
                                            "compressed" (the data's size)
   "truncate": 0.5}                         keep only this part of the bytes

"read" prints {"entries": [{"name", "flag_bits", "sha256", "is_dir",
"create_system", "mode", "compress_type", "file_size"}], "testzip": null or
the first bad entry}.
"""
import base64
import hashlib
import io
import json
import struct
import sys
import zipfile


class RawNameInfo(zipfile.ZipInfo):
    """A ZipInfo whose name is encoded as given, without bit 11."""

    __slots__ = ("raw_encoding",)

    def _encodeFilenameFlags(self):
        return self.filename.encode(self.raw_encoding), self.flag_bits


def make(out_path, layout):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as archive:
        for entry in layout["entries"]:
            encoding = entry.get("encoding", "default")
            if encoding == "default":
                info = zipfile.ZipInfo(entry["name"], date_time=(2024, 3, 1, 10, 15, 30))
            else:
                info = RawNameInfo(entry["name"], date_time=(2024, 3, 1, 10, 15, 30))
                info.raw_encoding = encoding
            info.create_system = 3
            data = base64.b64decode(entry.get("data", ""))
            if entry["name"].endswith("/"):
                info.external_attr = (0o40755 << 16) | 0x10
            elif entry.get("symlink"):
                info.external_attr = 0o120777 << 16
            else:
                info.external_attr = 0o100644 << 16
            info.compress_type = (zipfile.ZIP_STORED if entry.get("method", "deflated") == "stored"
                                  else zipfile.ZIP_DEFLATED)
            archive.writestr(info, data)
    raw = bytearray(buffer.getvalue())
    for patch in layout.get("patch", []):
        apply_patch(raw, patch["entry"], patch["kind"])
    if "truncate" in layout:
        raw = raw[: int(len(raw) * layout["truncate"])]
    with open(out_path, "wb") as f:
        f.write(raw)


def central_headers(raw):
    """Offsets of the central directory headers, in order."""
    eocd = raw.rfind(b"PK\x05\x06")
    count, _, offset = struct.unpack_from("<HII", raw, eocd + 10)
    result = []
    for _ in range(count):
        assert raw[offset:offset + 4] == b"PK\x01\x02"
        result.append(offset)
        name_len, extra_len, comment_len = struct.unpack_from("<HHH", raw, offset + 28)
        offset += 46 + name_len + extra_len + comment_len
    return result


# Central header fields that can be made to run past the end of the archive.
PAST_THE_END = {"extra": (30, "<H", 49997), "comment": (32, "<H", 49997),
                "offset": (42, "<I", 0x7FFFFFF0), "compressed": (20, "<I", 0x7FFFFFF0)}


def apply_patch(raw, index, kind):
    central = central_headers(raw)[index]
    if kind in PAST_THE_END:
        at, form, value = PAST_THE_END[kind]
        struct.pack_into(form, raw, central + at, value)
        return
    local = struct.unpack_from("<I", raw, central + 42)[0]
    # (flags, crc, uncompressed size) sit at these offsets in both headers.
    for header, flags_at, crc_at, size_at in ((central, 8, 16, 24), (local, 6, 14, 22)):
        if kind == "crc":
            crc = struct.unpack_from("<I", raw, header + crc_at)[0]
            struct.pack_into("<I", raw, header + crc_at, crc ^ 0xFFFFFFFF)
        elif kind == "longer":
            size = struct.unpack_from("<I", raw, header + size_at)[0]
            struct.pack_into("<I", raw, header + size_at, size - 10)
        elif kind == "method":
            struct.pack_into("<H", raw, header + flags_at + 2, 99)
        elif kind == "encrypted":
            flags = struct.unpack_from("<H", raw, header + flags_at)[0]
            struct.pack_into("<H", raw, header + flags_at, flags | 1)
        else:
            raise ValueError(kind)


def read(path):
    with zipfile.ZipFile(path) as archive:
        entries = []
        for info in archive.infolist():
            data = b"" if info.is_dir() else archive.read(info)
            entries.append({
                "name": info.filename,
                "flag_bits": info.flag_bits,
                "sha256": hashlib.sha256(data).hexdigest(),
                "is_dir": info.is_dir(),
                "create_system": info.create_system,
                "mode": info.external_attr >> 16,
                "compress_type": info.compress_type,
                "file_size": info.file_size,
            })
        bad = archive.testzip()
    return {"entries": entries, "testzip": bad}


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "make":
        with open(sys.argv[3], encoding="utf-8") as f:
            make(sys.argv[2], json.load(f))
        return 0
    if len(sys.argv) == 3 and sys.argv[1] == "read":
        sys.stdout.write(json.dumps(read(sys.argv[2]), ensure_ascii=False))
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
