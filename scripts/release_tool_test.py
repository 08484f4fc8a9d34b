#!/usr/bin/env python3
"""The release check against faults a broken build or a damaged download
would bring: each case changes one thing in a copy of a good release (and
re-makes the sums, so that only that fault is left) and the check must
refuse it with its own message.

    release_tool_test.py --top REPO RELEASE_DIR
"""
import argparse
import os
import shutil
import struct
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import release_tool as rt  # noqa: E402


def zip_name(folder, arch):
    return next(n for n in rt.release_zips(folder) if n.endswith(arch + ".zip"))


def read_entries(path):
    with zipfile.ZipFile(path) as z:
        return [(n, z.read(n)) for n in z.namelist()]


def rewrite(folder, arch, change):
    """Re-packs one zip with `change` applied to its entries, then the sums."""
    path = os.path.join(folder, zip_name(folder, arch))
    rt.pack(path, change(read_entries(path)), 1767225600)
    rt.write_sums(folder)


def replace_entry(name, change):
    return lambda entries: [(n, change(d) if n == name else d) for n, d in entries]


def stub_machine_patched(sealdex):
    # The stub's own header inside Sealdex's resource says "32-bit".
    stub = rt.PeImage(sealdex).resources()[("FILE_LOCKED", 101)]
    at = sealdex.find(stub)
    pe = struct.unpack_from("<I", stub, 0x3C)[0]
    return sealdex[:at + pe + 4] + struct.pack("<H", 0x014C) + sealdex[at + pe + 6:]


def company_changed(program):
    old = "Solvane".encode("utf-16-le")
    at = program.find(old, program.find("CompanyName".encode("utf-16-le")))
    return program[:at] + "Solvanx".encode("utf-16-le") + program[at + len(old):]


def sums_digit_changed(folder):
    path = os.path.join(folder, "SHA256SUMS")
    text = open(path).read()
    open(path, "w").write(("1" if text[0] != "1" else "2") + text[1:])


CASES = [
    ("a sum that does not match", sums_digit_changed, "does not match its sum"),
    ("an entry missing", lambda f: rewrite(f, "win64", lambda e: e[:3]), "holds"),
    ("entries in another order", lambda f: rewrite(f, "win32", lambda e: e[::-1]), "holds"),
    ("the 32-bit Sealdex in the 64-bit zip",
     lambda f: rewrite(f, "win64", lambda e: [(n, dict(read_entries(os.path.join(f, zip_name(f, "win32"))))[n]
                                               if n == "Sealdex.exe" else d) for n, d in e]),
     "built for machine"),
    ("a 64-bit Sealdex carrying a 32-bit stub",
     lambda f: rewrite(f, "win64", replace_entry("Sealdex.exe", stub_machine_patched)), "carries a stub for machine"),
    ("another company in the version resource",
     lambda f: rewrite(f, "win32", replace_entry("Purgex.exe", company_changed)), "CompanyName"),
    ("a truncated program", lambda f: rewrite(f, "win64", replace_entry("Purgex.exe", lambda d: d[:700])),
     "release:"),
    ("a program that is not one", lambda f: rewrite(f, "win32", replace_entry("Sealdex.exe", lambda d: b"MZ" * 40)),
     "release:"),
    ("README.txt with LF line ends",
     lambda f: rewrite(f, "win64", replace_entry("README.txt", lambda d: d.replace(b"\r\n", b"\n"))), "README.txt"),
    ("another licence", lambda f: rewrite(f, "win32", replace_entry("LICENSE.txt", lambda d: d + b"more\r\n")),
     "LICENSE.txt"),
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--top", required=True)
    parser.add_argument("release")
    args = parser.parse_args()
    if rt.main_check(args.release, args.top) != (0, ""):
        print("FAIL: the good release itself does not check out")
        return 1
    failures = 0
    for name, fault, expected in CASES:
        with tempfile.TemporaryDirectory() as folder:
            for n in os.listdir(args.release):
                shutil.copy(os.path.join(args.release, n), folder)
            fault(folder)
            status, message = rt.main_check(folder, args.top)
            if status == 0 or expected not in message:
                print("FAIL: %s: check gave %d, %r" % (name, status, message))
                failures += 1
            else:
                print("ok: %s refused: %s" % (name, message.strip()))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
