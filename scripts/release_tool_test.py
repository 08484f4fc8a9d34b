#!/usr/bin/env python3
"""The release check against faults a broken build or a damaged download
would bring: each case changes one thing in a copy of a good release (and
re-makes the sums, so that only that fault is left) and the check must
refuse it with its own message.

    release_tool_test.py --top REPO RELEASE_DIR
"""
import argparse
import os
import hashlib
import shutil
import struct
import sys
import tarfile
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


def linux_path(folder):
    return os.path.join(folder, next(n for n in rt.release_files(folder) if n.endswith(".tar.gz")))


def read_linux(path):
    with tarfile.open(path, "r:gz") as tar:
        return [(m.name.split("/", 1)[1], tar.extractfile(m).read(), m.mode) for m in tar.getmembers()]


def rewrite_linux(folder, change):
    """Re-packs the Linux archive with `change` applied to its entries, then the sums."""
    path = linux_path(folder)
    folder_name = os.path.basename(path)[:-len(".tar.gz")]
    rt.pack_linux(path, folder_name, change(read_linux(path)), 1767225600)
    rt.write_sums(folder)


def change_program(change):
    return lambda entries: [(n, change(d) if n == "sealdex-open" else d, m) for n, d, m in entries]


def stub_digest(folder, arch):
    sealdex = dict(read_entries(os.path.join(folder, zip_name(folder, arch))))["Sealdex.exe"]
    return hashlib.sha256(rt.PeImage(sealdex).resources()[("FILE_LOCKED", 101)]).digest()


def without_digest(folder, arch):
    digest = stub_digest(folder, arch)
    return lambda data: data.replace(digest, bytes(len(digest)))


def remove_linux(folder):
    os.remove(linux_path(folder))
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
    ("a 64-bit Sealdex that does not know the 32-bit stub",
     lambda f: rewrite(f, "win64", replace_entry("Sealdex.exe", without_digest(f, "win32"))),
     "Sealdex.exe (win64) does not carry the digest of the win32 stub"),
    ("no Linux archive", remove_linux, "the folder holds"),
    ("the Linux archive's entries in another order", lambda f: rewrite_linux(f, lambda e: e[::-1]), "holds"),
    ("a sealdex-open that does not know the 32-bit stub",
     lambda f: rewrite_linux(f, change_program(without_digest(f, "win32"))),
     "sealdex-open does not carry the digest of the win32 stub"),
    ("a sealdex-open for another machine",
     lambda f: rewrite_linux(f, change_program(lambda d: d[:18] + struct.pack("<H", 183) + d[20:])), "x86-64"),
    ("a sealdex-open that needs another library",
     lambda f: rewrite_linux(f, change_program(lambda d: d.replace(b"libc.so.6\0", b"libq.so.6\0", 1))),
     "needs libq.so.6"),
    ("a sealdex-open of another version",
     lambda f: rewrite_linux(f, change_program(lambda d: d.replace(b"sealdex-open 1.", b"sealdex-open 9.", 1))),
     "is not of version"),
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
