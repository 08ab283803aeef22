#!/usr/bin/env python3
"""Writes the seed corpus of the save-file fuzz target into corpus/ beside this script.

The files are built here from the byte layout, independently of the game's writer:
a first launch's file, one with unusual values, one cut short, one whose library name needs a
two-byte length prefix, and one of another class. Run it again after changing the layout and
commit the result.
"""
import os
import struct

MEMBERS = [
    ("first_shown_howToPlay", 1, "<?"),
    ("coin", 8, "<i"),
    ("gem", 8, "<i"),
    ("best_score", 8, "<i"),
    ("volume_bgm", 11, "<f"),
    ("volume_sfx", 11, "<f"),
    ("progress_lv", 8, "<i"),
    ("lastTimestamp_timming", 9, "<q"),
]


def prefixed(s: bytes) -> bytes:
    n, out = len(s), bytearray()
    while True:
        b = n & 0x7F
        n >>= 7
        out.append(b | 0x80 if n else b)
        if not n:
            return bytes(out) + s


def save_file(values, library=b"Stairfall", class_name=b"PlayerData") -> bytes:
    out = bytearray()
    out += b"\x00" + struct.pack("<iiii", 1, -1, 1, 0)          # stream header
    out += b"\x0c" + struct.pack("<i", 2) + prefixed(library)   # library 2
    out += b"\x05" + struct.pack("<i", 1) + prefixed(class_name)  # class, object 1
    out += struct.pack("<i", len(MEMBERS))
    for name, _, _ in MEMBERS:
        out += prefixed(name.encode())
    out += bytes(len(MEMBERS))                                   # all Primitive
    out += bytes(t for _, t, _ in MEMBERS)
    out += struct.pack("<i", 2)
    for (_, _, fmt), v in zip(MEMBERS, values):
        out += struct.pack(fmt, v)
    out += b"\x0b"                                               # message end
    return bytes(out)


NEW = [False, 0, 0, 0, 0.5, 0.5, 1, 0]
ODD = [True, -5, -2147483648, 2147483647, 0.0, 1.0, -3, 9_000_000_000_000_000_123]

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
os.makedirs(here, exist_ok=True)
files = {
    "new_record.dat": save_file(NEW),
    "odd_values.dat": save_file(ODD),
    "truncated.dat": save_file(NEW)[:150],
    "long_library.dat": save_file(ODD, library=(b"Stairfall.Records." * 12)[:200]),
    "other_class.dat": save_file(NEW, class_name=b"Foo"),
}
for name, data in files.items():
    with open(os.path.join(here, name), "wb") as f:
        f.write(data)
