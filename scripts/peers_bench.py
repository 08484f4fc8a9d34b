#!/usr/bin/env python3
"""The suite side by side with what a user would pick instead, in one run.

The scan: Purgex against clamscan on a tree of hard links to the machine's
own installed files with copies of a sample planted in it, both whole
processes, both finding exactly the same files. The lock: Sealdex's strong
lock and Latchkin's strong restore (in process, as the lock and restore
benchmarks time them) against 7-Zip, gpg and age, on three 100 MiB files.

Run by scripts/peers-bench, which boots the Wine prefix and keeps its
wineserver running; prints `figure NAME VALUE UNIT` lines and ends with 0
only when the run was good: the two scans found the same files, every
restore gave back the same bytes.
"""

import argparse
import errno
import filecmp
import hashlib
import itertools
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SOURCES = ["/usr/share", "/usr/lib", "/usr/include"]
MIN_FILES = 100_000
LOCK_BYTES = 100 << 20
PASSWORD = "bench-Password-1"
SAMPLE_NAME = "virus.exe"
SAMPLE_BYTES = 14_848
EXIT_FOUND = 1
EXIT_BAD_ARGUMENTS = 3

# Where the copies of the sample go in the tree, as paths relative to it:
# under its own name, renamed with other extensions and with none, in deep
# and hidden folders. Hidden by the attribute: Purgex never enters a folder
# whose name begins with a dot, where clamscan does. Deep within the 15
# levels of folders that clamscan walks by default.
PLANTED = [
    "usr/share/doc/virus.exe",
    "usr/lib/d01/d02/d03/d04/d05/d06/d07/d08/d09/d10/d11/d12/virus.exe",
    "usr/include/Setup.EXE",
    "usr/share/holiday.scr",
    "usr/include/README-copy",
    "usr/lib/Hidden Folder/photo.jpg",
    "usr/lib/Hidden Folder/invoice.pdf.com",
    "usr/share/Hidden Folder/d1/d2/d3/d4/d5/d6/d7/update",
]
HIDDEN_FOLDERS = ["usr/lib/Hidden Folder", "usr/share/Hidden Folder"]


def say(text):
    print(text, flush=True)


def figure(name, value, unit, digits=3):
    print(f"figure {name} {value:.{digits}f} {unit}", flush=True)


class BenchFailure(Exception):
    pass


def timed(command, **kwargs):
    """Seconds of one whole process, and its result."""
    start = time.perf_counter()
    result = subprocess.run(command, **kwargs)
    return time.perf_counter() - start, result


# --- the tree ---------------------------------------------------------------


def work_root(device):
    """A fresh folder on the file system of the installed files (hard links
    need it): the temporary folder, or else the build folder."""
    top = Path(__file__).resolve().parent.parent
    for parent in [Path(tempfile.gettempdir()), top / "build"]:
        parent.mkdir(parents=True, exist_ok=True)
        if os.stat(parent).st_dev == device:
            return Path(tempfile.mkdtemp(prefix="suite-peers.", dir=parent)), True
    return Path(tempfile.mkdtemp(prefix="suite-peers.")), False


def build_tree(tree, device, can_link):
    """Hard links to every regular file of SOURCES on their file system,
    symbolic links left out; copies when links cannot be made."""
    linking = can_link
    files = size = 0
    for source in SOURCES:
        for folder, dirs, names in os.walk(source):
            dirs.sort()
            target = tree / os.path.relpath(folder, "/")
            target.mkdir(parents=True, exist_ok=True)
            for name in names:
                path = os.path.join(folder, name)
                try:
                    info = os.lstat(path)
                except OSError:
                    continue
                if not os.path.isfile(path) or os.path.islink(path) or info.st_dev != device:
                    continue
                try:
                    if linking:
                        os.link(path, target / name)
                    else:
                        shutil.copyfile(path, target / name)
                except OSError as error:
                    if linking and files == 0 and error.errno in (errno.EXDEV, errno.EPERM, errno.EMLINK):
                        say(f"note: hard links cannot be made here ({error.strerror}): the tree is copies")
                        linking = False
                        shutil.copyfile(path, target / name)
                    else:
                        continue
                files += 1
                size += info.st_size
    return files, size, linking


def make_sample():
    # The same bytes every run: an MZ head and noise no installed file holds.
    noise = random.Random(33).randbytes(SAMPLE_BYTES - 2)
    return b"MZ" + noise


def plant(tree, sample):
    for relative in PLANTED:
        path = tree / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(sample)
    # Wine reads a file's DOS attributes from this attribute: hidden, folder.
    for folder in HIDDEN_FOLDERS:
        try:
            os.setxattr(tree / folder, "user.DOSATTRIB", b"0x12")
        except OSError as error:
            raise BenchFailure(f"{folder} could not be marked hidden: {error.strerror}")


# --- the scan ---------------------------------------------------------------


def read_report(path):
    """The files a Purgex report lists under "Virus Path(s):", as paths on D:."""
    text = path.read_bytes().decode("utf-16")
    found, inside = [], False
    for line in text.split("\r\n"):
        if line.strip() == "[+] Virus Path(s):":
            inside = True
        elif inside and line.strip().startswith("[-] "):
            found.append(line.strip()[4:])
        elif inside:
            break
    return found


def tree_relative_from_purgex(paths):
    out = set()
    for path in paths:
        if not path.upper().startswith("D:\\"):
            raise BenchFailure(f"Purgex reported a file off the tree: {path}")
        out.add(path[3:].replace("\\", "/"))
    return out


def tree_relative_from_clamscan(output, tree):
    out = set()
    prefix = str(tree) + "/"
    for line in output.splitlines():
        if not line.endswith(" FOUND"):
            continue
        path = line[: line.rindex(": ")]
        if not path.startswith(prefix):
            raise BenchFailure(f"clamscan reported a file off the tree: {path}")
        out.add(path[len(prefix) :])
    return out


class Wine:
    def __init__(self, loader, prefix, home):
        self.loader = loader
        self.prefix = Path(prefix)
        self.env = dict(os.environ, WINEPREFIX=str(prefix), HOME=str(home))

    def map_drive(self, letter, folder):
        link = self.prefix / "dosdevices" / f"{letter}:"
        if link.is_symlink() or link.exists():
            link.unlink()
        link.symlink_to(folder)

    def c_path(self, windows_path):
        """The Linux path of a path on C:."""
        return self.prefix / "drive_c" / windows_path[3:].replace("\\", "/")

    def run(self, program, args, capture=True):
        return timed(
            [self.loader, program] + args,
            cwd=self.prefix / "drive_c" / "suite",
            env=self.env,
            stdout=subprocess.PIPE if capture else subprocess.DEVNULL,
            stderr=subprocess.PIPE,
            text=True,
            errors="replace",
        )


def purgex_scan(wine, sample, anyname, runs):
    """Best seconds of `runs` scans of D: after one untimed, and what the last
    one found."""
    report = "C:\\suite\\report.txt"
    args = ["/scan", "/quiet"] + (["/anyname"] if anyname else [])
    args += ["/sample", sample, "/drive", "D:", "/report", report]
    best = None
    found = None
    for run in range(runs + 1):
        report_file = wine.c_path(report)
        if report_file.exists():
            report_file.unlink()
        seconds, result = wine.run("C:\\suite\\Purgex.exe", args)
        if result.returncode == EXIT_BAD_ARGUMENTS:
            why = " ".join((result.stderr or "").split())[:300] or "no message"
            if anyname and "Unknown argument: /anyname" in why:
                raise BenchFailure(
                    "Purgex refused /anyname (exit 3, bad arguments): this Purgex.exe cannot take every file "
                    "as a candidate for a file sample yet, so its scan cannot be set beside clamscan"
                )
            known = " (is /anyname known to this Purgex.exe?)" if anyname else ""
            raise BenchFailure(f"Purgex {' '.join(args)} ended with 3, bad arguments{known}: {why}")
        if result.returncode != EXIT_FOUND:
            raise BenchFailure(f"Purgex {' '.join(args)} ended with {result.returncode}, not 1 (found)")
        found = tree_relative_from_purgex(read_report(report_file))
        if run > 0:
            best = seconds if best is None else min(best, seconds)
    return best, found


def clamscan(database, tree):
    """Seconds of one run after one untimed, and what it found."""
    command = ["clamscan", f"--database={database}", "-r", str(tree)]
    for run in range(2):
        seconds, result = timed(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, errors="replace")
        # 1: found; 2: some error, such as a file it could not read, which
        # may come with finds.
        if result.returncode not in (1, 2):
            raise BenchFailure(f"clamscan ended with {result.returncode}: {result.stderr.strip()[:400]}")
        if result.returncode == 2:
            say(f"note: clamscan reported errors: {result.stderr.strip()[:400]}")
    return seconds, tree_relative_from_clamscan(result.stdout, tree)


def scan_part(wine, root, runs):
    device = os.stat(SOURCES[0]).st_dev
    tree = root / "tree"
    tree.mkdir()
    can_link = os.stat(root).st_dev == device
    if not can_link:
        say("note: no folder on the installed files' file system: the tree is copies")
    files, size, linked = build_tree(tree, device, can_link)
    if files < MIN_FILES:
        raise BenchFailure(f"only {files} installed files found for the tree (at least {MIN_FILES})")
    sample = make_sample()
    plant(tree, sample)
    files += len(PLANTED)
    say(f"scan tree: {files} files, {size / 1e9:.2f} GB, {'hard links' if linked else 'copies'}, "
        f"{len(PLANTED)} planted copies of a {SAMPLE_BYTES}-byte sample")

    database = root / "samples.hdb"
    database.write_text(f"{hashlib.md5(sample).hexdigest()}:{len(sample)}:PeersSample\n")
    sample_file = wine.c_path("C:\\suite\\samples\\" + SAMPLE_NAME)
    sample_file.parent.mkdir(parents=True, exist_ok=True)
    sample_file.write_bytes(sample)
    wine.map_drive("d", tree)

    planted = set(PLANTED)
    own_extension = {p for p in PLANTED if Path(p).suffix.upper() == Path(SAMPLE_NAME).suffix.upper()}
    sample_path = "C:\\suite\\samples\\" + SAMPLE_NAME

    purgex_any, found_any = purgex_scan(wine, sample_path, True, runs)
    purgex_ext, found_ext = purgex_scan(wine, sample_path, False, runs)
    clam, found_clam = clamscan(database, tree)

    def differs(name, found, expected):
        missed = sorted(expected - found)
        extra = sorted(found - expected)
        return f"{name}: missed {missed}, also found {extra}" if missed or extra else None

    problems = [
        differs("Purgex /anyname against clamscan", found_any, found_clam),
        differs("Purgex /anyname against the planted copies", found_any, planted),
        differs("clamscan against the planted copies", found_clam, planted),
        differs("Purgex by extension against the copies named .exe", found_ext, own_extension),
    ]
    problems = [p for p in problems if p]
    say("Purgex runs as a whole process in a booted prefix whose wineserver is kept running between runs "
        "(Wine's own start-up is left out), with /drive D: (the tree) and /report; best of "
        f"{runs} timed runs after one untimed. clamscan: one timed run after one untimed.")
    figure("scan_tree_files", files, "files", 0)
    figure("purgex_scan_seconds", purgex_any, "s")
    figure("purgex_extensions_scan_seconds", purgex_ext, "s")
    figure("clamscan_seconds", clam, "s")
    figure("purgex_scan_over_clamscan", purgex_any / clam, "ratio", 4)
    figure("purgex_anyname_over_extensions", purgex_any / purgex_ext, "ratio")
    if problems:
        raise BenchFailure("the scans do not find the same files:\n  " + "\n  ".join(problems))
    say(f"both found the same {len(found_any)} files; by extension Purgex found {len(found_ext)}")


# --- the lock ---------------------------------------------------------------


def own_files_tar(out):
    """A tar of installed documentation, programs and translations, their
    files taken in turn so that all three are in the first 100 MiB, cut there."""
    lists = []
    for top in ["usr/share/doc", "usr/bin", "usr/share/locale"]:
        names = []
        for folder, dirs, files in os.walk("/" + top):
            dirs.sort()
            names += sorted(os.path.join(folder, f)[1:] for f in files)
        lists.append(names)
    mixed = [name for group in itertools.zip_longest(*lists) for name in group if name]
    listing = Path(str(out) + ".list")
    listing.write_bytes(("\0".join(mixed) + "\0").encode())
    with open(out, "wb") as sink:
        tar = subprocess.Popen(
            ["tar", "-C", "/", "--null", "--no-recursion", "-T", str(listing), "-cf", "-"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
        )
        left = LOCK_BYTES
        while left:
            block = tar.stdout.read(min(left, 1 << 20))
            if not block:
                break
            sink.write(block)
            left -= len(block)
        tar.kill()
        tar.wait()
    listing.unlink()
    if os.path.getsize(out) != LOCK_BYTES:
        raise BenchFailure(f"the tar of the machine's own files is short of {LOCK_BYTES} bytes")


def best_of(runs, make, check):
    """Best seconds of `runs` whole processes; `check` after each."""
    best = None
    for _ in range(runs):
        seconds, result = make()
        if result.returncode != 0:
            raise BenchFailure(f"{' '.join(map(str, result.args))} ended with {result.returncode}: "
                               f"{(result.stderr or b'')[-400:]!r}")
        check()
        best = seconds if best is None else min(best, seconds)
    return best


def same_bytes(a, b, what):
    if not filecmp.cmp(a, b, shallow=False):
        raise BenchFailure(f"{what}: the restored file differs from the original")


class Peers:
    def __init__(self, folder):
        self.folder = folder
        folder.mkdir()
        self.gnupg = folder / "gnupg"
        self.gnupg.mkdir(mode=0o700)
        self.passphrase = folder / "passphrase"
        self.passphrase.write_text(PASSWORD)
        self.identity = folder / "age-key.txt"
        subprocess.run(["age-keygen", "-o", str(self.identity)], check=True, capture_output=True)
        self.recipient = subprocess.run(["age-keygen", "-y", str(self.identity)], check=True,
                                        capture_output=True, text=True).stdout.strip()
        self.env = dict(os.environ, GNUPGHOME=str(self.gnupg))

    def close(self):
        subprocess.run(["gpgconf", "--kill", "gpg-agent"], env=self.env, capture_output=True)

    def run(self, command, cwd=None):
        return timed(command, cwd=cwd, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

    def measure(self, source, runs):
        """Seconds of each peer's lock and restore, and the locked sizes."""
        out = self.folder / "out"
        back = self.folder / "back"
        shutil.rmtree(out, ignore_errors=True)
        out.mkdir()
        back.mkdir(exist_ok=True)
        restored = back / source.name
        seven, gpg, age = out / "file.7z", out / "file.gpg", out / "file.age"

        def fresh(*paths):
            for path in paths:
                if path.exists():
                    path.unlink()

        def lock_then(path, command):
            def make():
                fresh(path)
                return self.run(command, cwd=source.parent)
            return make

        def restore_then(command):
            def make():
                fresh(restored)
                return self.run(command, cwd=back)
            return make

        check = lambda what: (lambda: same_bytes(source, restored, what))
        gpg_common = ["gpg", "--batch", "--pinentry-mode", "loopback", "--passphrase-file", str(self.passphrase)]
        seconds = {}
        seconds["7z_mx1"] = best_of(runs, lock_then(seven, ["7z", "a", "-mx=1", "-mhe=on", f"-p{PASSWORD}",
                                                           str(seven), source.name]), lambda: None)
        seconds["7z_x"] = best_of(runs, restore_then(["7z", "x", f"-p{PASSWORD}", "-y", str(seven)]),
                                  check("7z x"))
        seconds["gpg_lock"] = best_of(runs, lock_then(gpg, gpg_common + ["--symmetric", "--cipher-algo", "AES256",
                                                                          "-o", str(gpg), source.name]),
                                      lambda: None)
        seconds["gpg_restore"] = best_of(runs, restore_then(gpg_common + ["-o", str(restored), "-d", str(gpg)]),
                                         check("gpg -d"))
        seconds["age_lock"] = best_of(runs, lock_then(age, ["age", "-r", self.recipient, "-o", str(age),
                                                            source.name]), lambda: None)
        seconds["age_restore"] = best_of(runs, restore_then(["age", "-d", "-i", str(self.identity), "-o",
                                                             str(restored), str(age)]), check("age -d"))
        sizes = {"7z_mx1": seven.stat().st_size, "gpg": gpg.stat().st_size, "age": age.stat().st_size}
        fresh(restored)
        shutil.rmtree(out)
        return seconds, sizes


def ours(wine, kind, windows_path, runs):
    seconds, result = wine.run("C:\\suite\\strong_peers_bench.exe", [kind, windows_path, str(runs)])
    if result.returncode != 0:
        raise BenchFailure(f"the strong lock and restore of {kind} failed: {result.stderr.strip()[-400:]}")
    figures = {}
    for line in result.stdout.splitlines():
        parts = line.split()
        if len(parts) == 4 and parts[0] == "figure":
            figures[parts[1]] = float(parts[2])
            print(line, flush=True)
    return figures


def lock_part(wine, root, runs):
    locks = root / "locks"
    locks.mkdir()
    wine.map_drive("e", locks)
    kinds = ["text", "files", "random"]
    seconds, result = wine.run("C:\\suite\\strong_peers_bench.exe", ["text", "E:\\text.bin"])
    if result.returncode != 0:
        raise BenchFailure("the benchmark's text could not be written")
    own_files_tar(locks / "files.bin")
    with open(locks / "random.bin", "wb") as out:
        out.write(os.urandom(LOCK_BYTES))

    say("Sealdex's strong lock (read-back included) and Latchkin's strong restore run in process, as the "
        "lock and restore benchmarks time them; the peers are whole processes. Best of "
        f"{runs} each; every restore compared byte for byte. text: the lock benchmark's text; files: a tar "
        "of installed documentation, programs and translations cut at 100 MiB; random: random bytes.")
    peers = Peers(root / "peers")
    try:
        for kind in kinds:
            source = locks / f"{kind}.bin"
            our = ours(wine, kind, f"E:\\{kind}.bin", runs)
            theirs, sizes = peers.measure(source, runs)
            for name, value in theirs.items():
                figure(f"{name}_seconds_{kind}", value, "s")
            for name, value in sizes.items():
                figure(f"{name}_locked_mb_{kind}", value / 1e6, "MB")
            figure(f"strong_lock_100k_over_7z_mx1_{kind}", our[f"strong_lock_100k_seconds_{kind}"] / theirs["7z_mx1"],
                   "ratio")
            figure(f"strong_restore_100k_over_7z_x_{kind}",
                   our[f"strong_restore_100k_seconds_{kind}"] / theirs["7z_x"], "ratio")
            figure(f"strong_lock_over_gpg_{kind}", our[f"strong_lock_seconds_{kind}"] / theirs["gpg_lock"], "ratio")
            figure(f"strong_restore_over_gpg_{kind}", our[f"strong_restore_seconds_{kind}"] / theirs["gpg_restore"],
                   "ratio")
            figure(f"strong_locked_size_over_7z_mx1_{kind}",
                   our[f"strong_locked_mb_{kind}"] * 1e6 / sizes["7z_mx1"], "ratio")
    finally:
        peers.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--wine", required=True, help="the Wine loader")
    parser.add_argument("--prefix", required=True, help="a booted prefix, its wineserver running")
    parser.add_argument("--home", required=True, help="HOME for Wine")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--part", choices=["all", "scan", "lock"], default="all")
    args = parser.parse_args()

    # Stopped from outside: the tree still goes.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(130))
    wine = Wine(args.wine, args.prefix, args.home)
    device = os.stat(SOURCES[0]).st_dev
    root, _ = work_root(device)
    failures = []
    try:
        for part, run in [("scan", scan_part), ("lock", lock_part)]:
            if args.part not in ("all", part):
                continue
            try:
                run(wine, root, args.runs)
            except BenchFailure as failure:
                failures.append(str(failure))
                say(f"peers bench: {part}: {failure}")
    finally:
        # Only links and the bench's own files: the installed files stay.
        shutil.rmtree(root, ignore_errors=True)
    if failures:
        say("peers bench: the run was not good")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
