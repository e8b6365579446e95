#!/usr/bin/env python3
"""Counts the instructions that kestrow, kestrow16, avr-objdump -D and cat execute on
each benchmark image, whole processes with their start-up, under callgrind: counts are
the same from run to run, wall times on shared machines are not.

The images: every example, the 8192-word image of compiled C code in bench/images, and
images made here: 8192 words that are all distinct calls (rcall to the next word) and as
many plain words without a destination, a flash dump that is 95% erased (the code of
realcode.hex in its first 5%, explicit 0xFF bytes after it, as a programmer reads a chip
back) and a bootloader as the linker leaves it, with nothing but the bootloader in the
file (the erased flash before it is not in the file, so avr-objdump skips it, while
kestrow lists every word of it).

Prints, per image, the counts and the ratios kestrow/avr-objdump, kestrow/cat (cat of a
file as large as the listing: the floor of writing it) and kestrow16/kestrow, then the
ratio of the calls image to the plain one, and checks the goals. Then it counts kestrow
on realcode and on a 64 KiB image of it four times over in every input format (the
S-records and the binary written by srec_cat, Debian package srecord): none may cost
more than the Intel HEX file, and all must list alike.

Then the part options (-p, with and without --plain):
- the largest part, the ATxmega384C3, with its whole flash (200704 words) of realcode's
  words over and over, in a HEX file with extended address records: instructions against
  realcode's historic listing, and the peak resident memory of a run outside valgrind
  (the maximum resident set that GNU time -f %M reports, Debian package time);
- the flow pass: realcode with and without --plain, and two images where the flow has a
  destination at every instruction (rcall, rjmp and breq to the next word in turn; call to
  the next instruction) at 16384 and 32768 words, whose counts must grow linearly;
- the GNU syntax (-s gnu) against the avra listing of realcode;
- a bootloader of 6 KiB at the top of the ATmega2560 in a file of its own (the readable
  listing against avr-objdump -D, and its peak memory), and 1.3 million one-byte records in
  descending order (the readable listing's peak memory);
- realcode read as S-records and as a binary (srec_cat) against the HEX file, when this
  kestrow has --input-format (the earlier input-format table is skipped without it too);
- an ELF file against the HEX file that avr-objcopy makes of it, listed with the ELF file's
  symbols (avr-nm -S -f sysv), on the largest program the tests build: the ATmega2560 one
  of tests/devices/images/family_mix.c with its tables above 128 KiB, built here with
  avr-gcc (Debian package gcc-avr), when this kestrow reads ELF files; the part comes from
  the file's device note.

Given the build directory of an earlier version (--before DIR), it counts that one too
and checks that both write the same bytes and exit alike on every image (for the part
options, on those runs whose options the earlier version's --help names).

    bench/instruction_counts.py [BUILD_DIR] [--before EARLIER_BUILD_DIR]

BUILD_DIR holds kestrow and kestrow16 (default: build-bench, a Release build).
"""

import argparse
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

root = Path(__file__).resolve().parent.parent

# The goals: kestrow at most this many instructions on the largest image, and at most
# this share of avr-objdump's count on every image that the objdump lists as a whole.
LARGEST_IMAGE_GOAL = 4_000_000
OBJDUMP_RATIO_GOAL = 0.06
CALLS_RATIO_GOAL = 1.25
# An ELF file costs at most this many times the HEX file avr-objcopy makes of it.
ELF_RATIO_GOAL = 1.2
# The S-records and the binary of an image cost at most what its HEX file does.
FORMAT_RATIO_GOAL = 1.0
# realcode's historic listing, tighter than the goal above.
REALCODE_GOAL = 3_000_000
# The whole flash of the largest part (200704 words) against a 64 KiB image (32768 words,
# realcode's words four times over), both listed word by word: 6.125 times the words.
LARGEST_PART_RATIO_GOAL = 6.5
# Peak resident memory of listing the largest part, in KiB (16 MiB).
PEAK_MEMORY_GOAL_KIB = 16 * 1024
# The flow pass against the word-by-word listing of the same image.
FLOW_RATIO_GOAL = 1.25
# Twice the words at most this many times the instructions: linear, start-up aside.
DOUBLING_RATIO_GOAL = 2.3
# The GNU listing against the avra one.
GNU_RATIO_GOAL = 1.1
# A bootloader of 6 KiB at the top of the ATmega2560, in a HEX file of its own: the
# readable listing against avr-objdump -D of the same file, and its peak memory. Cost
# and memory follow the bytes a file gives, not the part's flash.
BOOTLOADER_OBJDUMP_GOAL = 0.5
BOOTLOADER_PEAK_GOAL_KIB = 4 * 1024
# 20 times the 65536 bytes of a 64 KiB image, each in a record of its own and in
# descending order: the readable listing's peak memory follows the bytes, not the records.
RECORDS_PEAK_GOAL_KIB = 6 * 1024

LARGEST_PART, LARGEST_PART_WORDS = "x384c3", 200704


def hex_file(data, start=0):
    """Intel HEX, with an extended linear address record wherever the upper 16 bits of
    the address change (none below 64 KiB, so the small images stay as they were)."""
    lines, upper = [], 0
    for at in range(0, len(data), 16):
        chunk = data[at:at + 16]
        address = start + at
        if address >> 16 != upper:
            upper = address >> 16
            total = 2 + 4 + (upper >> 8) + (upper & 0xFF)
            lines.append(":02000004%04X%02X" % (upper, -total & 0xFF))
        total = len(chunk) + ((address >> 8) & 0xFF) + (address & 0xFF) + sum(chunk)
        lines.append(":%02X%04X00%s%02X" % (len(chunk), address & 0xFFFF, chunk.hex().upper(),
                                          -total & 0xFF))
    return "\n".join(lines + [":00000001FF"]) + "\n"


def words(values):
    return b"".join(w.to_bytes(2, "little") for w in values)


def flash_of(path):
    data = bytearray()
    for line in path.read_text().splitlines():
        if line[7:9] == "00":
            count, address = int(line[1:3], 16), int(line[3:7], 16)
            data[len(data):address + count] = b"\xff" * max(0, address + count - len(data))
            data[address:address + count] = bytes.fromhex(line[9:9 + 2 * count])
    return bytes(data)


def images(scratch):
    """(name, HEX path, kestrow's arguments after the file, whether the objdump goal holds).

    The goal is for the benchmark's own images; the examples are small enough that the
    start-up of each program decides, and objdump lists of the bootloader only the 5% of
    the flash that its file holds, where kestrow lists every word."""
    found = [(p.stem, p, ["M"], False) for p in sorted((root / "examples").glob("*.hex"))]
    realcode = root / "bench" / "images" / "realcode.hex"
    found.append(("realcode", realcode, ["M"], True))
    made = {
        # rcall with offset +1 at every address: 8192 distinct called routines.
        "calls": hex_file(words([0xD000] * 8192)),
        # add r1, r2: no destination at all.
        "plain": hex_file(words([0x0C12] * 8192)),
        "erased95": hex_file(flash_of(realcode)[:819] + b"\xff" * (16384 - 819)),
        "bootloader": hex_file(flash_of(realcode)[:1024], start=0x3C00),
    }
    for name, text in made.items():
        path = Path(scratch) / f"{name}.hex"
        path.write_text(text)
        found.append((name, path, ["M"], name != "bootloader"))
    return found


def input_formats(scratch, srec_cat):
    """(name, kestrow's part, [(format, path)]) for realcode and 64 KiB of it."""
    realcode = root / "bench" / "images" / "realcode.hex"
    large = Path(scratch) / "realcode64k.hex"
    large.write_text(hex_file(flash_of(realcode) * 4))
    found = []
    for name, hex_path, part in [("realcode", realcode, "m161"), ("realcode64k", large, "m644")]:
        files = [("ihex", hex_path)]
        for label, output in [("S19", ["-motorola", "-address-length=2"]),
                              ("S28", ["-motorola", "-address-length=3"]),
                              ("S37", ["-motorola", "-address-length=4"]),
                              ("binary", ["-binary"])]:
            path = Path(scratch) / f"{name}.{label}"
            subprocess.run([srec_cat, str(hex_path), "-intel", "-o", str(path)] + output,
                           check=True)
            files.append((label, path))
        found.append((name, part, files))
    return found


def largest_part_image(scratch):
    """The whole flash of the largest part: realcode's words from its start, over and over."""
    code = flash_of(root / "bench" / "images" / "realcode.hex")
    size = 2 * LARGEST_PART_WORDS
    path = Path(scratch) / f"{LARGEST_PART}.hex"
    path.write_text(hex_file((code * (size // len(code) + 1))[:size]))
    return path


def destination_images(scratch):
    """(name, {words: HEX path}): a destination for the flow pass at every instruction."""
    def branches(n):
        # rcall .+0, rjmp .+0, breq .+0: each goes to the next word.
        return words([(0xD000, 0xC000, 0xF001)[at % 3] for at in range(n)])

    def calls(n):
        # call to the next instruction, two words on.
        return words(w for at in range(0, n, 2) for w in (0x940E, at + 2))

    found = []
    for name, make in [("branches", branches), ("calls", calls)]:
        paths = {}
        for n in (16384, 32768):
            paths[n] = Path(scratch) / f"{name}{n}.hex"
            paths[n].write_text(hex_file(make(n)))
        found.append((name, paths))
    return found


def peak_memory(time, argv, stdout_path):
    """Maximum resident set in KiB and exit status of one run outside valgrind.

    Through GNU time, not a wait4 of our own child: Linux carries the peak of the
    process that execs over into the program's, and a child of this script starts as a
    copy of the script with every listing it holds."""
    with tempfile.TemporaryDirectory() as scratch:
        report = Path(scratch) / "time"
        with open(stdout_path, "wb") as out:
            done = subprocess.run([time, "-f", "%M", "-o", str(report)] + argv, stdout=out,
                                  stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        return int(report.read_text().split()[-1]), done.returncode


# The long names of the options whose short forms the part runs use.
LONG_NAMES = {"-p": "--part", "-s": "--syntax", "-i": "--input-format"}


def understands(help_text, argv):
    """Whether a kestrow whose --help says help_text has every option in argv."""
    return all(LONG_NAMES.get(a, a) in help_text for a in argv if a.startswith("-") and a != "-")


def help_of(kestrow):
    done = subprocess.run([str(kestrow), "--help"], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
    return done.stdout.decode(errors="replace")


def count(argv, stdout_path=None):
    """Instructions, standard output and exit status of one run."""
    with tempfile.TemporaryDirectory() as scratch:
        out_file = Path(scratch) / "callgrind.out"
        done = subprocess.run(
            ["valgrind", "--tool=callgrind", f"--callgrind-out-file={out_file}"] + argv,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
    found = re.search(rb"Collected : (\d+)", done.stderr)
    if not found:
        sys.exit(f"callgrind gave no count for {' '.join(argv)}")
    if stdout_path:
        Path(stdout_path).write_bytes(done.stdout)
    return int(found.group(1)), done.stdout, done.returncode


def tool(name, package):
    path = shutil.which(name)
    if not path:
        sys.exit(f"{name} is not installed (Debian package {package})")
    return path


def verdict(value, limit, below=False):
    """'holds' or by how much the figure misses its goal."""
    if value < limit if below else value <= limit:
        return "holds"
    return f"FAILS, {value / limit - 1:.1%} above the goal"


def part_options(build, before, scratch, srec_cat, time, realcode_count, input_format):
    """Counts the part options on the large images; returns the goal lines, whether all
    of them hold and whether the runs that an earlier build understands list alike."""
    kestrow = build / "kestrow"
    before_help = help_of(before / "kestrow") if before else ""
    realcode = root / "bench" / "images" / "realcode.hex"
    lines, state, counted = [], {"ok": True, "same": True}, {}

    def goal(text, value, limit, below=False):
        result = verdict(value, limit, below)
        state["ok"] = state["ok"] and result == "holds"
        lines.append(f"{text}: {result}")

    def measure(args):
        """The count of kestrow with args, and what to note after its figures."""
        key = tuple(args)
        if key not in counted:
            k = count([str(kestrow)] + args)
            note = ""
            if k[2] != 0:
                note += f"  EXIT STATUS {k[2]}"
                state["ok"] = False
            if before and understands(before_help, args):
                b = count([str(before / "kestrow")] + args)
                note += f"  before {b[0]:,}"
                if b[1:] != k[1:]:
                    note += "  OUTPUT DIFFERS"
                    state["same"] = False
            counted[key] = k, note
        return counted[key]

    goal(f"realcode M: {realcode_count:,} instructions (goal: at most {REALCODE_GOAL:,})",
         realcode_count, REALCODE_GOAL)

    big = largest_part_image(scratch)
    sixty_four = Path(scratch) / "realcode64k-words.hex"
    sixty_four.write_text(hex_file(flash_of(realcode) * 4))
    base, base_note = measure(["-p", "m644", "--plain", str(sixty_four)])
    print(f"\nlargest part: {LARGEST_PART}, {LARGEST_PART_WORDS} words of realcode's words;"
          f" peak resident memory outside valgrind; the 64 KiB image listed --plain for the"
          f" m644: {base[0]:,}" + base_note)
    print(f"{'listing':<12}{'kestrow':>13}{'/ 64 KiB':>10}{'/ realcode M':>14}{'peak KiB':>10}"
          f"{'bytes out':>12}")
    for label, extra in [("--plain", ["--plain"]), ("readable", [])]:
        args = ["-p", LARGEST_PART] + extra + [str(big)]
        k, note = measure(args)
        listing = Path(scratch) / "peak.asm"
        kib, status = peak_memory(time, [str(kestrow)] + args, listing)
        if status != 0:
            note += f"  EXIT STATUS {status} outside valgrind"
            state["ok"] = False
        ratio = k[0] / base[0]
        print(f"{label:<12}{k[0]:>13,}{ratio:>10.2f}{k[0] / realcode_count:>14.2f}{kib:>10,}"
              f"{listing.stat().st_size:>12,}" + note)
        if label == "--plain":
            goal(f"largest part {label}: {k[0]:,} instructions, {ratio:.2f} times the 64 KiB"
                 f" image (goal: at most {LARGEST_PART_RATIO_GOAL})", ratio,
                 LARGEST_PART_RATIO_GOAL)
            goal(f"largest part {label}: peak {kib:,} KiB (goal: under {PEAK_MEMORY_GOAL_KIB:,})",
                 kib, PEAK_MEMORY_GOAL_KIB, below=True)

    print("\nflow pass: the readable listing against --plain")
    print(f"{'image':<16}{'--plain':>12}{'readable':>12}{'ratio':>8}")
    plain, plain_note = measure(["-p", "m161", "--plain", str(realcode)])
    readable, readable_note = measure(["-p", "m161", str(realcode)])
    ratio = readable[0] / plain[0]
    print(f"{'realcode m161':<16}{plain[0]:>12,}{readable[0]:>12,}{ratio:>8.3f}"
          + plain_note + readable_note)
    goal(f"flow pass on realcode m161: {ratio:.3f} times --plain (goal: at most"
         f" {FLOW_RATIO_GOAL})", ratio, FLOW_RATIO_GOAL)
    print(f"\n{'m644, readable':<16}{'16384 words':>13}{'32768 words':>13}{'ratio':>8}"
          f"{'per word':>10}{'per added':>11}")
    for name, paths in destination_images(scratch):
        half, half_note = measure(["-p", "m644", str(paths[16384])])
        full, full_note = measure(["-p", "m644", str(paths[32768])])
        ratio = full[0] / half[0]
        print(f"{name:<16}{half[0]:>13,}{full[0]:>13,}{ratio:>8.3f}{full[0] / 32768:>10.1f}"
              f"{(full[0] - half[0]) / 16384:>11.1f}" + half_note + full_note)
        goal(f"{name} doubled: {ratio:.3f} times the count (goal: at most"
             f" {DOUBLING_RATIO_GOAL})", ratio, DOUBLING_RATIO_GOAL)

    print("\nGNU syntax: -s gnu against the avra listing")
    print(f"{'image':<26}{'avra':>12}{'gnu':>12}{'ratio':>8}")
    large = Path(scratch) / "realcode64k.hex"
    large.write_text(hex_file(flash_of(realcode) * 4))
    for label, args, checked in [("realcode m161", ["-p", "m161", str(realcode)], True),
                                 ("realcode m161 --plain", ["-p", "m161", "--plain",
                                                            str(realcode)], True),
                                 ("realcode64k m644", ["-p", "m644", str(large)], False),
                                 ("realcode64k m644 --plain", ["-p", "m644", "--plain",
                                                               str(large)], False)]:
        avra, avra_note = measure(args)
        gnu, gnu_note = measure(["-s", "gnu"] + args)
        ratio = gnu[0] / avra[0]
        print(f"{label:<26}{avra[0]:>12,}{gnu[0]:>12,}{ratio:>8.3f}"
              + ("" if checked else "  (no goal)") + avra_note + gnu_note)
        if checked:
            goal(f"GNU syntax on {label}: {ratio:.3f} times avra (goal: at most"
                 f" {GNU_RATIO_GOAL})", ratio, GNU_RATIO_GOAL)

    print("\nsparse images: cost and memory follow the bytes a file gives")
    boot = Path(scratch) / "boot2560.hex"
    boot.write_text(hex_file(flash_of(realcode)[:6144], start=0x3E800))
    k, note = measure(["-p", "m2560", str(boot)])
    objdump = count([shutil.which("avr-objdump"), "-D", "-m", "avr6", str(boot)])
    kib, status = peak_memory(time, [str(kestrow), "-p", "m2560", str(boot)],
                              Path(scratch) / "boot.asm")
    print(f"6 KiB bootloader on m2560: {k[0]:,} instructions, avr-objdump -D {objdump[0]:,},"
          f" peak {kib:,} KiB" + note)
    goal(f"bootloader on m2560: {k[0] / objdump[0]:.2f} times avr-objdump -D (goal: at most"
         f" {BOOTLOADER_OBJDUMP_GOAL})", k[0] / objdump[0], BOOTLOADER_OBJDUMP_GOAL)
    goal(f"bootloader on m2560: peak {kib:,} KiB (goal: under {BOOTLOADER_PEAK_GOAL_KIB:,})",
         kib, BOOTLOADER_PEAK_GOAL_KIB, below=True)
    records = Path(scratch) / "descending.hex"
    with open(records, "w") as f:
        for _ in range(20):
            for address in range(0xFFFF, -1, -1):
                fields = [1, address >> 8, address & 0xFF, 0, 0x5A]
                f.write(":%s%02X\n" % (bytes(fields).hex().upper(), -sum(fields) & 0xFF))
        f.write(":00000001FF\n")
    kib, status = peak_memory(time, [str(kestrow), "-p", "m644", str(records)],
                              Path(scratch) / "descending.asm")
    print(f"{records.stat().st_size:,} bytes of one-byte records in descending order, m644:"
          f" peak {kib:,} KiB")
    goal(f"one-byte records on m644: peak {kib:,} KiB (goal: under {RECORDS_PEAK_GOAL_KIB:,})",
         kib, RECORDS_PEAK_GOAL_KIB, below=True)

    if not input_format:
        print("\ninputs: skipped, this kestrow's --help names no --input-format")
        return lines, state["ok"], state["same"]
    print("\ninputs: realcode from S-records and a binary (srec_cat) against the HEX file")
    print(f"{'listing':<24}{'format':<8}{'kestrow':>11}{'/ ihex':>8}{'- ihex':>12}")
    files = [("ihex", realcode)]
    for form, output in [("srec", ["-motorola"]), ("binary", ["-binary"])]:
        path = Path(scratch) / f"realcode.{form}"
        subprocess.run([srec_cat, str(realcode), "-intel", "-o", str(path)] + output,
                       check=True)
        files.append((form, path))
    for label, extra in [("realcode m161", []), ("realcode m161 --plain", ["--plain"])]:
        from_hex = None
        for form, path in files:
            k, note = measure(["-p", "m161", "-i", form] + extra + [str(path)])
            from_hex = from_hex or k
            ratio = k[0] / from_hex[0]
            if k[1] != from_hex[1]:
                note += "  LISTS OTHERWISE THAN THE HEX FILE"
                state["ok"] = False
            print(f"{label:<24}{form:<8}{k[0]:>11,}{ratio:>8.3f}{k[0] - from_hex[0]:>+12,}"
                  + note)
            if form != "ihex":
                goal(f"{label} from {form}: {ratio:.3f} times the HEX file (goal: at most"
                     f" {FORMAT_RATIO_GOAL})", ratio, FORMAT_RATIO_GOAL)
    return lines, state["ok"], state["same"]


def elf_input(build, scratch):
    """Counts kestrow on an ELF file and on its HEX file, both listings; returns the goal
    lines and whether all of them hold (the listings alike among them)."""
    kestrow = build / "kestrow"
    if "ELFFILE" not in help_of(kestrow):
        print("\nELF: skipped, this kestrow's --help names no ELF input")
        return [], True
    gcc, objcopy = tool("avr-gcc", "gcc-avr"), tool("avr-objcopy", "binutils-avr")
    elf, hex_path = Path(scratch) / "family_mix.elf", Path(scratch) / "family_mix.hex"
    subprocess.run([gcc, "-mmcu=atmega2560", "-Os", "-DLARGE_TABLES", "-o", str(elf),
                    str(root / "tests" / "devices" / "images" / "family_mix.c")], check=True)
    subprocess.run([objcopy, "-O", "ihex", str(elf), str(hex_path)], check=True)
    # The HEX file with the ELF file's symbols (avr-nm's System V listing tells
    # functions from objects, as the ELF file does): both must list alike.
    symbols = Path(scratch) / "family_mix.symbols"
    symbols.write_text(subprocess.run([tool("avr-nm", "binutils-avr"), "-S", "-f", "sysv",
                                       str(elf)], check=True, capture_output=True,
                                      text=True).stdout)
    print(f"\nELF: the ATmega2560 program of family_mix.c, {elf.stat().st_size:,} bytes of ELF,"
          f" against avr-objcopy's HEX of it ({hex_path.stat().st_size:,} bytes) with its"
          f" symbols")
    print(f"{'listing':<12}{'hex':>12}{'elf':>12}{'ratio':>8}")
    lines, ok = [], True
    for label, extra in [("readable", []), ("--plain", ["--plain"])]:
        from_hex = count([str(kestrow), "-p", "m2560", "--symbols", str(symbols)] + extra +
                         [str(hex_path)])
        from_elf = count([str(kestrow), "-i", "elf"] + extra + [str(elf)])
        ratio = from_elf[0] / from_hex[0]
        note = ""
        if from_elf[1:] != from_hex[1:] or from_hex[2] != 0:
            note = "  LISTS OTHERWISE THAN THE HEX FILE"
            ok = False
        print(f"{label:<12}{from_hex[0]:>12,}{from_elf[0]:>12,}{ratio:>8.3f}" + note)
        result = verdict(ratio, ELF_RATIO_GOAL)
        ok = ok and result == "holds"
        lines.append(f"ELF file, {label}: {ratio:.3f} times its HEX file (goal: at most"
                     f" {ELF_RATIO_GOAL}): {result}")
    return lines, ok


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", nargs="?", default=str(root / "build-bench"))
    parser.add_argument("--before", help="the build directory of an earlier version")
    args = parser.parse_args()
    tool("valgrind", "valgrind")
    objdump, cat = tool("avr-objdump", "binutils-avr"), tool("cat", "coreutils")
    srec_cat = tool("srec_cat", "srecord")
    # The program, not the shell's keyword, which has no -f.
    time = shutil.which("time", path="/usr/bin:/bin")
    if not time:
        sys.exit("GNU time is not installed (Debian package time)")
    build = Path(args.build)
    before = Path(args.before) if args.before else None

    header = (f"{'image':<12}{'kestrow':>11}{'objdump':>12}{'cat':>10}{'k/objdump':>11}"
              f"{'k/cat':>7}{'kestrow16':>12}{'k16/k':>7}")
    if before:
        header += f"{'k before':>12}{'k16 before':>12}"
    print(header)
    ok, same, kestrow_counts = True, True, {}
    with tempfile.TemporaryDirectory() as scratch:
        for name, path, device, goal in images(scratch):
            listing = Path(scratch) / f"{name}.asm"
            k = count([str(build / "kestrow"), str(path)] + device, listing)
            o = count([objdump, "-D", "-m", "avr5", str(path)])
            c = count([cat, str(listing)])
            k16 = count([str(build / "kestrow16"), str(path)])
            kestrow_counts[name] = k[0]
            line = (f"{name:<12}{k[0]:>11,}{o[0]:>12,}{c[0]:>10,}{k[0] / o[0]:>11.3f}"
                    f"{k[0] / c[0]:>7.1f}{k16[0]:>12,}{k16[0] / k[0]:>7.2f}")
            if before:
                kb = count([str(before / "kestrow"), str(path)] + device)
                k16b = count([str(before / "kestrow16"), str(path)])
                line += f"{kb[0]:>12,}{k16b[0]:>12,}"
                if kb[1:] != k[1:] or k16b[1:] != k16[1:]:
                    line += "  OUTPUT DIFFERS"
                    same = False
            if goal and k[0] / o[0] > OBJDUMP_RATIO_GOAL:
                line += "  above the objdump goal"
                ok = False
            print(line)
        input_format = "--input-format" in help_of(build / "kestrow")
        if input_format:
            print(f"\n{'image':<14}{'format':<8}{'kestrow':>11}{'/ ihex':>8}{'- ihex':>10}")
        else:
            print("\ninput formats: skipped, this kestrow's --help names no --input-format")
        for name, part, files in input_formats(scratch, srec_cat) if input_format else []:
            hex_count = hex_out = None
            for label, path in files:
                form = "srec" if label.startswith("S") else label
                k = count([str(build / "kestrow"), "-p", part, "-i", form, str(path)])
                if hex_count is None:
                    hex_count, hex_out = k[0], k[1]
                line = (f"{name:<14}{label:<8}{k[0]:>11,}{k[0] / hex_count:>8.3f}"
                        f"{k[0] - hex_count:>+10,}")
                if k[1] != hex_out or k[2] != 0:
                    line += "  OUTPUT DIFFERS"
                    same = False
                if k[0] / hex_count > FORMAT_RATIO_GOAL:
                    line += "  above the HEX file's count"
                    ok = False
                print(line)
        part_goals, part_ok, part_same = part_options(
            build, before, scratch, srec_cat, time, kestrow_counts["realcode"], input_format)
        elf_goals, elf_ok = elf_input(build, scratch)
        part_goals, part_ok = part_goals + elf_goals, part_ok and elf_ok
    largest = kestrow_counts["realcode"]
    calls = kestrow_counts["calls"] / kestrow_counts["plain"]
    print(f"\nlargest image: {largest:,} instructions (goal: at most {LARGEST_IMAGE_GOAL:,})")
    print(f"calls / plain: {calls:.2f} (goal: at most {CALLS_RATIO_GOAL})")
    ok = ok and largest <= LARGEST_IMAGE_GOAL and calls <= CALLS_RATIO_GOAL
    for line in part_goals:
        print(line)
    ok, same = ok and part_ok, same and part_same
    if before:
        print("outputs: " + ("the same as before on every image" if same else "DIFFERENT"))
    return 0 if ok and same else 1


if __name__ == "__main__":
    sys.exit(main())
