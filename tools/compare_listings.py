#!/usr/bin/env python3
"""Proves that two builds of kestrow write the same bytes: the listing on standard
output, the messages on standard error and the exit status, run for run.

The runs: every example, test image and benchmark image in the tree, avr-gcc builds of
the test programs for parts of each architecture (with the whole ELF's EEPROM, fuses and
signature where the program has them), the same as S-records and binaries, a bootloader
at the top of a large part, random and malformed images; each under the historic command
line and under the option forms (the readable listing, --plain, -s gnu, -r, -r -s gnu)
for the parts it is made for.

    tools/compare_listings.py BUILD [--before BUILD | --commit COMMIT] [--keep DIR]

BUILD holds the kestrow to prove. --before names the build of the earlier version;
--commit builds that commit of this repository in a scratch work tree first (the default
is the commit the working tree started from, HEAD). Exits 1 and shows the first lines
that differ when any run does. Needs avr-gcc, avr-objcopy and srec_cat for the built
images; without them those runs are left out and the script says so.
"""

import argparse
import random
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

# (part for -p, avr-gcc's -mmcu or None for a part only the images suit).
PARTS = [("8515", "at90s8515"), ("m161", "atmega161"), ("t13", "attiny13"),
         ("t85", "attiny85"), ("m328p", "atmega328p"), ("m2560", "atmega2560"),
         ("t10", "attiny10"), ("x128a4u", "atxmega128a4u"), ("x384c3", None),
         ("m32u4", "atmega32u4"), ("m1284p", "atmega1284p")]
OPTION_SETS = [[], ["--plain"], ["-s", "gnu"], ["-r"], ["-r", "-s", "gnu"],
               ["--plain", "-r"], ["--plain", "-s", "gnu"]]


def hex_record(address, kind, data):
    fields = bytes([len(data), (address >> 8) & 0xFF, address & 0xFF, kind]) + bytes(data)
    return ":%s%02X\n" % (fields.hex().upper(), -sum(fields) & 0xFF)


def hex_file(data, start=0):
    out, upper = [], None
    for at in range(0, len(data), 16):
        address = start + at
        if address >> 16 != upper:
            upper = address >> 16
            out.append(hex_record(0, 4, [upper >> 8, upper & 0xFF]))
        out.append(hex_record(address & 0xFFFF, 0, data[at:at + 16]))
    return "".join(out) + hex_record(0, 1, [])


def flash_of(path):
    data, upper = bytearray(), 0
    for line in Path(path).read_text().splitlines():
        if not line.startswith(":"):
            continue
        raw = bytes.fromhex(line[1:])
        if raw[3] == 4:
            upper = raw[4] << 24 | raw[5] << 16
        elif raw[3] == 0 and upper < 0x800000:
            address = upper | raw[1] << 8 | raw[2]
            if len(data) < address + raw[0]:
                data.extend(b"\xff" * (address + raw[0] - len(data)))
            data[address:address + raw[0]] = raw[4:4 + raw[0]]
    return bytes(data)


def built_images(scratch, notes):
    """avr-gcc builds of the test programs: (name, HEX of the whole ELF, part)."""
    gcc, objcopy = shutil.which("avr-gcc"), shutil.which("avr-objcopy")
    if not gcc or not objcopy:
        notes.append("avr-gcc or avr-objcopy missing: no built images")
        return []
    sources = sorted(ROOT.glob("tests/analysis/programs/*.c")) + sorted(
        ROOT.glob("tests/devices/images/*.c")) + [ROOT / "bench/images/realcode.c",
                                                  ROOT / "examples/ledsweep.c"]
    found = []
    for source in sources:
        for part, mmcu in PARTS:
            if mmcu is None:
                continue
            stem = "%s-%s" % (source.stem, part)
            elf, out = scratch / (stem + ".elf"), scratch / (stem + ".hex")
            build = subprocess.run([gcc, "-Os", "-mmcu=" + mmcu, str(source), "-o", str(elf)],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if build.returncode != 0:
                continue  # a program too large for the part, or registers it lacks
            subprocess.run([objcopy, "-O", "ihex", str(elf), str(out)], check=True)
            found.append((stem, out, part))
    return found


def made_images(scratch):
    """Images made here: a bootloader at the top of large parts, erased and absent
    stretches, random words, malformed files."""
    realcode = flash_of(ROOT / "bench/images/realcode.hex")
    rng = random.Random(24)
    made = {
        "boot2560": (hex_file(realcode[:6144], 0x3E800), ["m2560"]),
        "boot328": (hex_file(realcode[:1024], 0x7C00), ["m328p"]),
        "full384": (hex_file((realcode * 50)[:401408]), ["x384c3"]),
        "random": (hex_file(bytes(rng.randrange(256) for _ in range(16384))),
                   ["m328p", "t13", "m2560", "t10"]),
        "sparse": (hex_file(realcode[:512]) + "".join(
            hex_record(a, 0, realcode[a:a + 16]) for a in range(0x1000, 0x1400, 16)),
            ["m328p", "m161"]),
        "segmented": (hex_record(0, 2, [0x10, 0]) + hex_record(0xFFF8, 0, list(range(16))) +
                      hex_record(0, 1, []), ["m2560", "m328p"]),
        "eeprom-tail": (hex_file(realcode[:1024] + bytes(range(256)) * 8, 0), ["t13", "t10"]),
        "bad-checksum": (":0100000001FF\n", ["m328p"]),
        "bad-length": (":0400000400010000F7\n" + hex_file(realcode[:64]), ["m328p"]),
        "beyond": (hex_record(0, 4, [0, 0x85]) + hex_record(0, 0, [1]), ["m328p"]),
        "fuses": (hex_file(realcode[:256]) + hex_record(0, 4, [0, 0x82]) +
                  hex_record(0, 0, [0xE2, 0xD9, 0xFD, 0x11]), ["m328p", "t10", "x128a4u"]),
        "blank-srec": ("\n\r\nS10B000000E205B9259AFFCFC7\n", ["m328p"]),
        "empty": ("", ["m328p"]),
    }
    found = []
    for name, (text, parts) in made.items():
        path = scratch / (name + ".hex")
        path.write_text(text)
        found += [(name, path, part) for part in parts]
    return found


def converted(scratch, images, notes):
    """S-records and binaries of a few images, through srec_cat."""
    srec_cat = shutil.which("srec_cat")
    if not srec_cat:
        notes.append("srec_cat missing: no S-record or binary runs")
        return []
    found = []
    for name, path, part in images:
        for suffix, filters, options, fmt in [
                ("s37", [], ["-motorola", "-address-length=4"], "srec"),
                ("bin", ["-crop", "0", "0x800000"], ["-binary"], "binary")]:
            out = scratch / ("%s.%s" % (name, suffix))
            done = subprocess.run([srec_cat, str(path), "-intel"] + filters + ["-o", str(out)] +
                                  options, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if done.returncode == 0:
                found.append(("%s.%s" % (name, suffix), out, part, fmt))
    return found


def runs(scratch, notes):
    """Every run: (label, argv after the program)."""
    tree = sorted(ROOT.glob("examples/*.hex")) + sorted(ROOT.glob("bench/images/*.hex")) + \
        sorted(ROOT.glob("tests/**/golden/*.hex")) + sorted(ROOT.glob("tests/**/images/*.hex")) + \
        sorted(p for p in ROOT.glob("tests/fuzz/corpus/kestrow/*"))
    found = []
    for path in tree:
        for letter in ("F", "M"):
            found.append((str(path.relative_to(ROOT)) + " " + letter, [str(path), letter]))
        for part in ("8515", "m161", "m328p", "t13", "m2560"):
            for options in OPTION_SETS:
                found.append(("%s -p %s %s" % (path.name, part, " ".join(options)),
                              options + ["-p", part, str(path)]))
    images = [(n, p, part) for n, p, part in built_images(scratch, notes)] + made_images(scratch)
    for name, path, part in images:
        found.append((name + " M", [str(path), "M"]))
        for options in OPTION_SETS:
            found.append(("%s -p %s %s" % (name, part, " ".join(options)),
                          options + ["-p", part, str(path)]))
    for name, path, part, fmt in converted(scratch, images[:40], notes):
        for options in ([], ["--plain"], ["-r", "-s", "gnu"]):
            found.append(("%s -i %s -p %s %s" % (name, fmt, part, " ".join(options)),
                          options + ["-i", fmt, "-p", part, str(path)]))
    return found


def outcome(program, argv):
    done = subprocess.run([str(program)] + argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          stdin=subprocess.DEVNULL)
    return done.returncode, done.stdout, done.stderr


def build_commit(commit, scratch):
    tree = scratch / "before-tree"
    subprocess.run(["git", "-C", str(ROOT), "worktree", "add", "--detach", str(tree), commit],
                   check=True, stdout=subprocess.DEVNULL)
    build = tree / "build"
    subprocess.run(["cmake", "-S", str(tree), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                    "-DBUILD_TESTING=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", str(build), "-j"], check=True, stdout=subprocess.DEVNULL)
    return tree, build


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build")
    parser.add_argument("--before")
    parser.add_argument("--commit", default="HEAD")
    parser.add_argument("--keep", help="write the images made here to this folder")
    parser.add_argument("--show", type=int, default=5,
                        help="how many differing runs to show, with their first different line")
    args = parser.parse_args()

    scratch = Path(args.keep) if args.keep else Path(tempfile.mkdtemp(prefix="kestrow-compare-"))
    scratch.mkdir(parents=True, exist_ok=True)
    tree = None
    try:
        before = Path(args.before) if args.before else None
        if before is None:
            tree, before = build_commit(args.commit, scratch)
        notes = []
        all_runs = runs(scratch, notes)
        differ = 0
        kinds = {"historic form": 0, "--plain": 0, "other option forms": 0}
        for label, argv in all_runs:
            old, new = outcome(before / "kestrow", argv), outcome(Path(args.build) / "kestrow",
                                                                   argv)
            if old != new:
                differ += 1
                kinds["historic form" if not any(a.startswith("-") for a in argv)
                      else "--plain" if "--plain" in argv else "other option forms"] += 1
                if differ <= args.show:
                    print("differs: kestrow %s" % label)
                    for what, a, b in zip(("status", "stdout", "stderr"), old, new):
                        if a != b:
                            a_lines = a.splitlines() if isinstance(a, bytes) else [a]
                            b_lines = b.splitlines() if isinstance(b, bytes) else [b]
                            for n, (x, y) in enumerate(zip(a_lines + [b"<end>"],
                                                           b_lines + [b"<end>"])):
                                if x != y:
                                    print("  %s line %d:\n    before %r\n    after  %r"
                                          % (what, n + 1, x, y))
                                    break
        for note in notes:
            print("note: " + note)
        print("%d runs, %d differ" % (len(all_runs), differ))
        if differ:
            print("differ by form: " + ", ".join("%s %d" % kv for kv in kinds.items()))
        sys.exit(1 if differ else 0)
    finally:
        if tree is not None:
            subprocess.run(["git", "-C", str(ROOT), "worktree", "remove", "--force", str(tree)],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not args.keep:
            shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
