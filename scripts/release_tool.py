#!/usr/bin/env python3
"""The parts of scripts/release that work on files: the guide as plain text,
reproducible zips and the Linux tar.gz, the sums, and the check of a release
folder (sums, archive entries, the programs' version resources, each
Sealdex's own stub, the stub digests Sealdex and sealdex-open carry), and the
check that the guide's pictures and docs/images agree.

    release_tool.py pack --bin DIR --arch win64|win32 --top REPO --time EPOCH ZIP
    release_tool.py pack-linux --bin DIR --top REPO --time EPOCH TARGZ
    release_tool.py sums DIR
    release_tool.py check --top REPO DIR
    release_tool.py guide-images --top REPO
"""
import argparse
import gzip
import hashlib
import io
import os
import re
import struct
import sys
import tarfile
import textwrap
import time
import zipfile

PROGRAMS = ["Purgex.exe", "Sealdex.exe"]
ENTRIES = PROGRAMS + ["README.txt", "LICENSE.txt"]
MACHINES = {"win64": 0x8664, "win32": 0x014C}
COMPANY = "Solvane"
PRODUCT = "Purgex Suite"
STUB_MAX_BYTES = 128 * 1024
LINUX_ARCH = "linux-x86_64"
LINUX_ENTRIES = ["sealdex-open", "README.txt", "LICENSE.txt"]
# What sealdex-open may ask of the system it runs on: the C library alone.
LINUX_LIBRARIES = {"libc.so.6", "libm.so.6", "ld-linux-x86-64.so.2"}
IMAGE_REF = re.compile(r"!\[[^\]]*\]\((images/[^)\s]+)\)")


class ReleaseError(Exception):
    pass


# --- The guide as plain text ------------------------------------------------

def _inline(text):
    text = re.sub(r"\[([^\]]+)\]\((https?://[^)]+)\)", r"\1 (\2)", text)
    text = re.sub(r"\[([^\]]+)\]\([^)]*\)", r"\1", text)
    text = re.sub(r"\*\*([^*]+)\*\*", r"\1", text)
    text = re.sub(r"(?<![\w*])\*([^*\s][^*]*)\*(?![\w*])", r"\1", text)
    return text.replace("`", "")


def guide_text(markdown, windows=True):
    """The guide for Notepad: headings underlined, pictures left out (the text
    stands without them), paragraphs and list items wrapped at 78 columns,
    CR LF line ends, UTF-8 with its byte-order mark (Vietnamese letters).
    Not `windows`: LF line ends and no byte-order mark, for Linux."""
    out = []
    block = []
    table = []

    def flush_table():
        # Columns padded to their widest cell, the heading underlined.
        if not table:
            return
        widths = [max(len(row[i]) for row in table if i < len(row)) for i in range(len(table[0]))]
        for n, row in enumerate(table):
            out.append("  ".join(cell.ljust(w) for cell, w in zip(row, widths)).rstrip())
            if n == 0:
                out.append("  ".join("-" * w for w in widths))
        table.clear()

    def flush():
        if not block:
            return
        first = block[0]
        item = re.match(r"^(\s*)([-*]|\d+\.) +", first)
        if item:
            body = " ".join([first[len(item.group(0)):]] + [line.strip() for line in block[1:]])
            lead = item.group(1) + ("- " if item.group(2) in "-*" else item.group(2) + " ")
            out.extend(textwrap.wrap(_inline(body), 78, initial_indent=lead, subsequent_indent=" " * len(lead),
                                     break_long_words=False, break_on_hyphens=False))
        else:
            body = " ".join(line.strip() for line in block)
            out.extend(textwrap.wrap(_inline(body), 78, break_long_words=False, break_on_hyphens=False))
        block.clear()

    in_code = False
    for line in markdown.splitlines():
        if in_code or not line.strip().startswith("|"):
            flush_table()
        if line.startswith("```"):
            flush()
            in_code = not in_code
            continue
        if in_code:
            out.append("    " + line)
            continue
        stripped = line.strip()
        heading = re.match(r"^(#{1,6}) +(.*)$", line)
        if heading:
            flush()
            title = _inline(heading.group(2).strip())
            if out and out[-1] != "":
                out.append("")
            out.append(title)
            if len(heading.group(1)) <= 2:
                out.append(("=" if len(heading.group(1)) == 1 else "-") * len(title))
            out.append("")
        elif IMAGE_REF.fullmatch(stripped):
            flush()
        elif not stripped:
            flush()
            if out and out[-1] != "":
                out.append("")
        elif stripped.startswith("|"):
            flush()
            if not re.fullmatch(r"\|[\s:|-]+\|", stripped):
                table.append([_inline(cell.strip()) for cell in stripped.strip("|").split("|")])
        elif re.match(r"^\s*([-*]|\d+\.) +", line):
            flush()
            block.append(line)
        else:
            block.append(line)
    flush()
    flush_table()
    while out and out[-1] == "":
        out.pop()
    if not windows:
        return "\n".join(out) + "\n"
    return "\ufeff" + "\r\n".join(out) + "\r\n"


def crlf(text):
    return text.replace("\r\n", "\n").replace("\n", "\r\n")


def read_text(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


# --- Zips and sums ----------------------------------------------------------

def zip_time(epoch):
    t = time.gmtime(max(int(epoch), 315532800))  # zips start in 1980
    return (t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec)


def release_entries(bin_dir, top):
    entries = []
    for name in PROGRAMS:
        with open(os.path.join(bin_dir, name), "rb") as f:
            entries.append((name, f.read()))
    entries.append(("README.txt", guide_text(read_text(os.path.join(top, "docs", "guide.md"))).encode("utf-8")))
    entries.append(("LICENSE.txt", crlf(read_text(os.path.join(top, "LICENSE"))).encode("utf-8")))
    return entries


def pack(zip_path, entries, epoch):
    """Same entries, same order, same times, same flags: the same bytes."""
    when = zip_time(epoch)
    with zipfile.ZipFile(zip_path, "w") as z:
        for name, data in entries:
            info = zipfile.ZipInfo(name, date_time=when)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 0  # MS-DOS attributes: what Windows reads
            info.external_attr = 0x20  # archive
            z.writestr(info, data, compresslevel=9)


def sha256(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for chunk in iter(lambda: f.read(1 << 20), b""):
            h.update(chunk)
    return h.hexdigest()


def release_zips(folder):
    return sorted(n for n in os.listdir(folder) if re.fullmatch(r"purgex-suite-.+-win(32|64)\.zip", n))


def release_files(folder):
    """Every archive of a release: the zips and the Linux tar.gz."""
    return sorted(n for n in os.listdir(folder)
                  if re.fullmatch(r"purgex-suite-.+-(win(32|64)\.zip|%s\.tar\.gz)" % LINUX_ARCH, n))


def linux_entries(bin_dir, top):
    with open(os.path.join(bin_dir, "sealdex-open"), "rb") as f:
        program = f.read()
    return [("sealdex-open", program, 0o755),
            ("README.txt", guide_text(read_text(os.path.join(top, "docs", "guide.md")), windows=False)
             .encode("utf-8"), 0o644),
            ("LICENSE.txt", read_text(os.path.join(top, "LICENSE")).replace("\r\n", "\n").encode("utf-8"), 0o644)]


def pack_linux(path, folder_name, entries, epoch):
    """Same entries, order, times, owners and modes, and a gzip header
    without name or time: the same bytes."""
    data = io.BytesIO()
    with tarfile.open(fileobj=data, mode="w", format=tarfile.USTAR_FORMAT) as tar:
        for name, content, mode in entries:
            info = tarfile.TarInfo("%s/%s" % (folder_name, name))
            info.size = len(content)
            info.mtime = int(epoch)
            info.mode = mode
            info.uid = info.gid = 0
            info.uname = info.gname = ""
            tar.addfile(info, io.BytesIO(content))
    with open(path, "wb") as f:
        with gzip.GzipFile(filename="", mode="wb", fileobj=f, mtime=0, compresslevel=9) as z:
            z.write(data.getvalue())


def write_sums(folder):
    lines = ["%s  %s\n" % (sha256(os.path.join(folder, n)), n) for n in release_files(folder)]
    with open(os.path.join(folder, "SHA256SUMS"), "w", newline="\n") as f:
        f.writelines(lines)


# --- Reading a PE file's resources ------------------------------------------

def _u16(data, at):
    if at < 0 or at + 2 > len(data):
        raise ReleaseError("truncated at %d" % at)
    return struct.unpack_from("<H", data, at)[0]


def _u32(data, at):
    if at < 0 or at + 4 > len(data):
        raise ReleaseError("truncated at %d" % at)
    return struct.unpack_from("<I", data, at)[0]


class PeImage:
    def __init__(self, data):
        if data[:2] != b"MZ":
            raise ReleaseError("not an executable (no MZ)")
        pe = _u32(data, 0x3C)
        if data[pe:pe + 4] != b"PE\0\0":
            raise ReleaseError("not a PE executable")
        self.data = data
        self.machine = _u16(data, pe + 4)
        sections = _u16(data, pe + 6)
        self.timestamp = _u32(data, pe + 8)
        optional_size = _u16(data, pe + 20)
        optional = pe + 24
        magic = _u16(data, optional)
        if magic not in (0x10B, 0x20B):
            raise ReleaseError("unknown optional header")
        directories = optional + (96 if magic == 0x10B else 112)
        self.resource_rva = _u32(data, directories + 2 * 8)
        self.sections = []
        for i in range(sections):
            at = optional + optional_size + 40 * i
            self.sections.append((_u32(data, at + 12), max(_u32(data, at + 8), _u32(data, at + 16)),
                                  _u32(data, at + 20)))

    def offset(self, rva):
        for address, size, raw in self.sections:
            if address <= rva < address + size:
                return raw + rva - address
        raise ReleaseError("address %#x lies in no section" % rva)

    def resources(self):
        """{(type, name): bytes} of the first language of each resource; a
        type or name is a number or a text."""
        if not self.resource_rva:
            return {}
        base = self.offset(self.resource_rva)
        found = {}

        def label(field):
            if field & 0x80000000:
                at = base + (field & 0x7FFFFFFF)
                length = _u16(self.data, at)
                return self.data[at + 2:at + 2 + 2 * length].decode("utf-16-le")
            return field

        def entries(at):
            named, numbered = _u16(self.data, at + 12), _u16(self.data, at + 14)
            for i in range(named + numbered):
                yield _u32(self.data, at + 16 + 8 * i), _u32(self.data, at + 20 + 8 * i)

        def first_leaf(target, depth=0):
            if depth > 3:
                raise ReleaseError("resource tree too deep")
            if target & 0x80000000:
                for _, child in entries(base + (target & 0x7FFFFFFF)):
                    return first_leaf(child, depth + 1)
                raise ReleaseError("empty resource directory")
            rva, size = _u32(self.data, base + target), _u32(self.data, base + target + 4)
            start = self.offset(rva)
            if start + size > len(self.data):
                raise ReleaseError("resource runs past the file's end")
            return self.data[start:start + size]

        for type_field, type_target in entries(base):
            if not type_target & 0x80000000:
                continue
            for name_field, name_target in entries(base + (type_target & 0x7FFFFFFF)):
                found[(label(type_field), label(name_field))] = first_leaf(name_target)
        return found


RT_VERSION = 16


def version_info(resource):
    """The version resource as ((file version), (product version), {strings})."""

    def block(at, end_limit, depth=0):
        length, value_length, kind = struct.unpack_from("<HHH", resource, at) if at + 6 <= len(resource) else (0, 0, 0)
        end = at + length
        if length < 6 or end > end_limit or depth > 4:
            raise ReleaseError("malformed version resource")
        p = at + 6
        key_end = p
        while key_end + 2 <= end and resource[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = resource[p:key_end].decode("utf-16-le")
        p = (key_end + 2 + 3) & ~3
        size = value_length * 2 if kind == 1 else value_length
        value = resource[p:min(p + size, end)]
        p = (p + size + 3) & ~3
        children = []
        while p + 6 <= end:
            child, child_end = block(p, end, depth + 1)
            children.append(child)
            p = (child_end + 3) & ~3
        return (key, kind, value, children), end

    (key, _, fixed, children), _ = block(0, len(resource))
    if key != "VS_VERSION_INFO" or len(fixed) < 52 or struct.unpack_from("<I", fixed, 0)[0] != 0xFEEF04BD:
        raise ReleaseError("no fixed version information")
    ms, ls, pms, pls = struct.unpack_from("<IIII", fixed, 8)
    strings = {}
    for child_key, _, _, tables in children:
        if child_key == "StringFileInfo":
            for _, _, _, values in tables:
                for name, _, value, _ in values:
                    strings[name] = value.decode("utf-16-le").rstrip("\0")
    split = lambda hi, lo: (hi >> 16, hi & 0xFFFF, lo >> 16, lo & 0xFFFF)
    return split(ms, ls), split(pms, pls), strings


def check_version(data, file_name, version):
    numbers = tuple(int(x) for x in version.split(".")) + (0,) * (4 - len(version.split(".")))
    resources = PeImage(data).resources()
    key = next((k for k in resources if k[0] == RT_VERSION), None)
    if key is None:
        raise ReleaseError("%s has no version resource" % file_name)
    file_version, product_version, strings = version_info(resources[key])
    expected = {"CompanyName": COMPANY, "ProductName": PRODUCT, "FileVersion": version,
                "ProductVersion": version, "OriginalFilename": file_name}
    for name, value in expected.items():
        if strings.get(name) != value:
            raise ReleaseError("%s: %s is %r, not %r" % (file_name, name, strings.get(name), value))
    if COMPANY not in strings.get("LegalCopyright", "") or not strings.get("FileDescription"):
        raise ReleaseError("%s: no copyright or description" % file_name)
    if file_version != numbers or product_version != numbers:
        raise ReleaseError("%s: version numbers %s, %s, not %s" % (file_name, file_version, product_version, numbers))


def check_program(data, name, arch, version):
    image = PeImage(data)
    if image.machine != MACHINES[arch]:
        raise ReleaseError("%s in the %s zip is built for machine %#x" % (name, arch, image.machine))
    if image.timestamp != 0:
        raise ReleaseError("%s carries a link time" % name)
    check_version(data, name, version)
    if name == "Sealdex.exe":
        stub = image.resources().get(("FILE_LOCKED", 101))
        if stub is None:
            raise ReleaseError("Sealdex.exe (%s) carries no stub" % arch)
        stub_image = PeImage(stub)
        if stub_image.machine != MACHINES[arch]:
            raise ReleaseError("Sealdex.exe (%s) carries a stub for machine %#x" % (arch, stub_image.machine))
        if len(stub) > STUB_MAX_BYTES:
            raise ReleaseError("the %s stub is %d bytes, more than 128 KiB" % (arch, len(stub)))
        check_version(stub, "Latchkin.exe", version)


# --- Reading an ELF file's needs ---------------------------------------------

def _u64(data, at):
    if at < 0 or at + 8 > len(data):
        raise ReleaseError("truncated at %d" % at)
    return struct.unpack_from("<Q", data, at)[0]


def elf_libraries(data):
    """The shared libraries a 64-bit x86 ELF program needs (DT_NEEDED)."""
    if data[:4] != b"\x7fELF" or data[4:6] != b"\x02\x01":
        raise ReleaseError("sealdex-open is not a 64-bit little-endian ELF program")
    if _u16(data, 18) != 62 or _u16(data, 16) not in (2, 3):
        raise ReleaseError("sealdex-open is not an x86-64 program (machine %#x)" % _u16(data, 18))
    phoff, phsize, phnum = _u64(data, 32), _u16(data, 54), _u16(data, 56)
    loads, dynamic = [], None
    for i in range(phnum):
        at = phoff + i * phsize
        kind, offset, vaddr, filesz = _u32(data, at), _u64(data, at + 8), _u64(data, at + 16), _u64(data, at + 32)
        if kind == 1:
            loads.append((vaddr, filesz, offset))
        elif kind == 2:
            dynamic = (offset, filesz)
    if dynamic is None:
        return set()

    def offset_of(vaddr):
        for start, size, offset in loads:
            if start <= vaddr < start + size:
                return offset + vaddr - start
        raise ReleaseError("sealdex-open: address %#x lies in no segment" % vaddr)

    entries = [(_u64(data, dynamic[0] + 16 * i), _u64(data, dynamic[0] + 16 * i + 8))
               for i in range(dynamic[1] // 16)]
    strtab = next((value for tag, value in entries if tag == 5), None)
    if strtab is None:
        raise ReleaseError("sealdex-open has no string table")
    names = set()
    for tag, value in entries:
        if tag == 0:
            break
        if tag == 1:
            start = offset_of(strtab) + value
            end = data.find(b"\0", start)
            if end < 0:
                raise ReleaseError("sealdex-open: a library name runs past the end")
            names.add(data[start:end].decode("ascii", "replace"))
    return names


def check_linux_program(data, version):
    extra = sorted(elf_libraries(data) - LINUX_LIBRARIES)
    if extra:
        raise ReleaseError("sealdex-open needs %s, not only the C library" % ", ".join(extra))
    if ("sealdex-open %s\n" % version).encode() not in data:
        raise ReleaseError("sealdex-open is not of version %s" % version)


# --- Checks -----------------------------------------------------------------

def project_version(top):
    match = re.search(r"project\(\s*\w+\s+VERSION\s+([0-9.]+)", read_text(os.path.join(top, "CMakeLists.txt")))
    if not match:
        raise ReleaseError("no project(... VERSION ...) in CMakeLists.txt")
    return match.group(1)


def linux_name(version):
    return "purgex-suite-%s-%s" % (version, LINUX_ARCH)


def check_linux(path, top, version, stubs):
    """The tar.gz: its entries, sealdex-open itself and the stub digests it carries."""
    folder = linux_name(version)
    with tarfile.open(path, "r:gz") as tar:
        members = tar.getmembers()
        names = [m.name for m in members]
        if names != ["%s/%s" % (folder, n) for n in LINUX_ENTRIES]:
            raise ReleaseError("%s holds %s, not %s" % (os.path.basename(path), names, LINUX_ENTRIES))
        if not all(m.isfile() for m in members):
            raise ReleaseError("%s holds an entry that is no plain file" % os.path.basename(path))
        if members[0].mode & 0o111 != 0o111:
            raise ReleaseError("sealdex-open is not executable in %s" % os.path.basename(path))
        read = {n: tar.extractfile(m).read() for n, m in zip(LINUX_ENTRIES, members)}
    program = read["sealdex-open"]
    check_linux_program(program, version)
    for arch, stub in sorted(stubs.items()):
        if hashlib.sha256(stub).digest() not in program:
            raise ReleaseError("sealdex-open does not carry the digest of the %s stub" % arch)
    if read["README.txt"] != guide_text(read_text(os.path.join(top, "docs", "guide.md")), windows=False).encode():
        raise ReleaseError("%s: README.txt is not the guide of this tree" % os.path.basename(path))
    if read["LICENSE.txt"] != read_text(os.path.join(top, "LICENSE")).replace("\r\n", "\n").encode():
        raise ReleaseError("%s: LICENSE.txt is not LICENSE" % os.path.basename(path))


def check_release(folder, top):
    version = project_version(top)
    expected = ["purgex-suite-%s-%s.zip" % (version, arch) for arch in ("win32", "win64")]
    linux = linux_name(version) + ".tar.gz"
    everything = sorted(expected + [linux])
    if release_files(folder) != everything:
        raise ReleaseError("the folder holds %s, not %s" % (release_files(folder), everything))
    sums_path = os.path.join(folder, "SHA256SUMS")
    if not os.path.isfile(sums_path):
        raise ReleaseError("no SHA256SUMS")
    listed = {}
    for line in read_text(sums_path).splitlines():
        match = re.fullmatch(r"([0-9a-f]{64})  \*?(\S+)", line)
        if not match:
            raise ReleaseError("SHA256SUMS: unreadable line %r" % line)
        listed[match.group(2)] = match.group(1)
    if sorted(listed) != everything:
        raise ReleaseError("SHA256SUMS lists %s" % sorted(listed))
    for name, digest in listed.items():
        if sha256(os.path.join(folder, name)) != digest:
            raise ReleaseError("%s does not match its sum" % name)

    readme = guide_text(read_text(os.path.join(top, "docs", "guide.md"))).encode("utf-8")
    license_text = crlf(read_text(os.path.join(top, "LICENSE"))).encode("utf-8")
    sealdex, stubs = {}, {}
    for arch, name in zip(("win32", "win64"), expected):
        with zipfile.ZipFile(os.path.join(folder, name)) as z:
            if z.namelist() != ENTRIES:
                raise ReleaseError("%s holds %s, not %s" % (name, z.namelist(), ENTRIES))
            if z.testzip() is not None:
                raise ReleaseError("%s: a damaged entry" % name)
            for program in PROGRAMS:
                check_program(z.read(program), program, arch, version)
            sealdex[arch] = z.read("Sealdex.exe")
            stubs[arch] = PeImage(sealdex[arch]).resources()[("FILE_LOCKED", 101)]
            text = z.read("README.txt")
            if text != readme:
                raise ReleaseError("%s: README.txt is not the guide of this tree" % name)
            if re.search(rb"(?<!\r)\n", text):
                raise ReleaseError("%s: README.txt has a line without CR LF" % name)
            if z.read("LICENSE.txt") != license_text:
                raise ReleaseError("%s: LICENSE.txt is not LICENSE" % name)
    # Each Sealdex knows the other architecture's stub of this very release.
    for arch, other in (("win64", "win32"), ("win32", "win64")):
        if hashlib.sha256(stubs[other]).digest() not in sealdex[arch]:
            raise ReleaseError("Sealdex.exe (%s) does not carry the digest of the %s stub" % (arch, other))
    check_linux(os.path.join(folder, linux), top, version, stubs)
    return "release %s in %s: sums, entries, versions, stubs and digests check out" % (version, folder)


# What a damaged or forged file can raise while it is read: each becomes a
# refusal with its reason, never a crash.
READ_ERRORS = (ReleaseError, OSError, zipfile.BadZipFile, zipfile.LargeZipFile, struct.error, UnicodeDecodeError,
               KeyError, ValueError, EOFError, tarfile.TarError)


def main_check(folder, top):
    """(0, "") when the release folder checks out, else (1, the reason)."""
    try:
        check_release(folder, top)
        return 0, ""
    except READ_ERRORS as e:
        return 1, "release: %s" % e


def check_guide_images(top):
    guide = read_text(os.path.join(top, "docs", "guide.md"))
    named = set(IMAGE_REF.findall(guide))
    images = os.path.join(top, "docs", "images")
    present = {"images/" + n for n in os.listdir(images)} if os.path.isdir(images) else set()
    missing = sorted(named - present)
    unused = sorted(present - named)
    if missing or unused:
        raise ReleaseError("guide pictures: missing %s, unused %s" % (missing, unused))
    print("guide pictures: %d named, all present, none unused" % len(named))


def main():
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(dest="command", required=True)
    p = sub.add_parser("pack")
    p.add_argument("--bin", required=True)
    p.add_argument("--arch", choices=sorted(MACHINES), required=True)
    p.add_argument("--top", required=True)
    p.add_argument("--time", type=int, required=True)
    p.add_argument("zip")
    p = sub.add_parser("pack-linux")
    p.add_argument("--bin", required=True)
    p.add_argument("--top", required=True)
    p.add_argument("--time", type=int, required=True)
    p.add_argument("targz")
    p = sub.add_parser("sums")
    p.add_argument("folder")
    p = sub.add_parser("check")
    p.add_argument("--top", required=True)
    p.add_argument("folder")
    p = sub.add_parser("guide-images")
    p.add_argument("--top", required=True)
    args = parser.parse_args()
    try:
        if args.command == "pack":
            entries = release_entries(args.bin, args.top)
            for name, data in entries[:2]:
                check_program(data, name, args.arch, project_version(args.top))
            pack(args.zip, entries, args.time)
        elif args.command == "pack-linux":
            version = project_version(args.top)
            entries = linux_entries(args.bin, args.top)
            check_linux_program(entries[0][1], version)
            pack_linux(args.targz, linux_name(version), entries, args.time)
        elif args.command == "sums":
            write_sums(args.folder)
        elif args.command == "check":
            print(check_release(args.folder, args.top))
        else:
            check_guide_images(args.top)
    except READ_ERRORS as e:
        print("release: %s" % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
