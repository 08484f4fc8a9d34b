#!/usr/bin/env python3
"""Locked files made by the real Sealdex.exe under Wine (this build's, and the
other build's when it is there and runs) opened by sealdex-open on Linux, byte
for byte: locker/tests/real_locks_test.cpp makes them, opens them in Sealdex
and writes them out; this script runs it and then sealdex-open on each.

    real_locks_check.py --wine-test SCRIPT [--windows win64|win32] --tests EXE --sealdex EXE
                        [--other-sealdex EXE --other-name Sealdex32.exe|Sealdex64.exe]
                        [--sealdex-open PROGRAM]

Ends with 0 when all held, 1 on a failure, 77 (skipped) when sealdex-open
was not built.
"""
import argparse
import base64
import os
import subprocess
import sys
import tempfile

WARNING = "The program inside this locked file is not the one Sealdex writes."
PASSWORD = "open sesame"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine-test", required=True)
    parser.add_argument("--windows", default="win64")
    parser.add_argument("--tests", required=True)
    parser.add_argument("--sealdex", required=True)
    parser.add_argument("--other-sealdex", default="")
    parser.add_argument("--other-name", default="Sealdex32.exe")
    parser.add_argument("--sealdex-open", default="")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="sealdex-real-locks.") as work:
        copies = ["--copy", args.sealdex]
        if args.other_sealdex and os.path.isfile(args.other_sealdex):
            # Beside the test under a name of its own: both builds are Sealdex.exe.
            copies += ["--copy-as", "%s=%s" % (args.other_sealdex, args.other_name)]
        run = subprocess.run([args.wine_test, "--windows", args.windows, "--timeout", "1500"] + copies + [args.tests],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        files = {}
        for line in run.stdout.splitlines():
            if line.startswith("file "):
                _, name, data = line.split(" ", 2)
                files[name] = base64.b64decode(data)
            else:
                print(line)
        if run.returncode != 0:
            print("FAIL: the Windows side ended with %d" % run.returncode)
            return 1
        if not args.sealdex_open or not os.access(args.sealdex_open, os.X_OK):
            print("skipped: no sealdex-open at %r to open them on Linux" % args.sealdex_open)
            return 77

        made = os.path.join(work, "made")
        os.mkdir(made)
        for name, data in files.items():
            with open(os.path.join(made, name), "wb") as f:
                f.write(data)
        with open(os.path.join(work, "password"), "w") as f:
            f.write(PASSWORD + "\n")
        failures = 0
        locked = sorted(n for n in files if n.endswith(".txt.exe"))
        for name in locked:
            out = os.path.join(work, "out-" + name)
            os.mkdir(out)
            way = ["--key-file", os.path.join(made, "key.jpg")] if "-key" in name else \
                ["--password-file", os.path.join(work, "password")]
            opened = subprocess.run([args.sealdex_open, os.path.join(made, name), "-o", out] + way,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            original = name[:-len(".exe")]
            restored = os.path.join(out, original)
            problems = []
            if opened.returncode != 0:
                problems.append("exit %d: %s" % (opened.returncode, opened.stderr.strip()))
            if WARNING in opened.stderr:
                problems.append("warned of the program of a file Sealdex made")
            if not os.path.isfile(restored) or open(restored, "rb").read() != files[original]:
                problems.append("not restored byte for byte")
            print("%s: %s %s" % ("FAIL" if problems else "ok", name, "; ".join(problems)))
            failures += bool(problems)
        if not locked:
            print("FAIL: no locked file came from the Windows side")
            return 1
        return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
