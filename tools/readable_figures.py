#!/usr/bin/env python3
"""Measures how right the readable listing is on firmware whose ELF files tell
the truth: avr-gcc builds of the test programs, of Arduino sketches on the
Arduino core (Debian package arduino-core-avr) and of its bootloaders.

    tools/readable_figures.py --kestrow PATH [--work DIR] [--round-trip] [--json]
                              [--details] [--only NAME...]

PATH is the kestrow to measure. The corpus is built once into the work
directory (by default kestrow-figures in the system's temporary directory) and
built again only when its sources or commands change. Each image is listed with
`PATH -p PART FILE` and judged by its ELF files (`avr-readelf -s -W` for the
symbols, `avr-objdump -d` for what refers to what). One row an image:

  code     function bytes (FUNC symbols in flash) on instruction lines / all
  labels   functions something refers to whose first word carries a label /
           all such; a reference is a call, jump or branch of a function (as
           avr-objdump shows it), a word of an object in the .data initial
           values, of the constructor or destructor table, or an ldi pair
           (rN and rN+1, within a few instructions) loading the word address;
           --details names each; a pair can load a data address that only
           happens to equal one
  data     bytes of objects in flash and of the .data initial values on data
           lines (or in erased stretches left out), in percent
  lbl@dat  labels on data lines at words the ELF says are data: objects, the
           .data initial values, the constructor tables, other sections in
           flash, or no section at all
  vectors  vector names outside the vector table (__vectors and avr-libc's
           _VECTORS_SIZE); every one when the build has none
  strings  strings (printable text ending in its only NUL) of which some piece
           between characters no assembler quotes (", ', \\ and non-printable
           ones) is not inside one quoted run of one .db line / all strings
  tables   other objects with a byte inside quotes / all of them
  avra gnu with --round-trip: whether `-r` assembled with avra (for the parts
           it knows) and `-r -s gnu` assembled with avr-gcc give back the image

Needs avr-gcc, binutils-avr, srecord and arduino-core-avr; avra for the round
trip. Bootloaders are judged alone, merged with a sketch into one HEX file and
as the whole flash read back as a binary, against both ELF files.
"""

import argparse
import bisect
import concurrent.futures
import functools
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
from dataclasses import dataclass, field
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
PROGRAMS = ROOT / "tests" / "analysis" / "programs"
SKETCHES = ROOT / "tools" / "firmware"
ARDUINO = Path("/usr/share/arduino/hardware/arduino/avr")
BOOTLOADERS = ARDUINO / "bootloaders"

ARDUINO_FLAGS = ["-Os", "-ffunction-sections", "-fdata-sections", "-DF_CPU=16000000L",
                 "-DARDUINO=10807", "-DARDUINO_ARCH_AVR"]
# This avr-gcc's float.h gives C++ no DECIMAL_DIG, which WString.cpp needs; later
# ones define it as __DECIMAL_DIG__.
CPP_FLAGS = ["-std=gnu++11", "-fpermissive", "-fno-exceptions", "-fno-threadsafe-statics",
             "-DDECIMAL_DIG=__DECIMAL_DIG__"]
LTO = ["-flto", "-fno-fat-lto-objects"]
LIBRARIES = ARDUINO / "libraries"

# Arduino boards: avr-gcc's -mmcu, kestrow's part, the variant, its defines.
BOARDS = {
    "uno": ("atmega328p", "m328p", "standard", ["-DARDUINO_AVR_UNO"]),
    "mega": ("atmega2560", "m2560", "mega", ["-DARDUINO_AVR_MEGA2560"]),
    "leonardo": ("atmega32u4", "m32u4", "leonardo",
                 ["-DARDUINO_AVR_LEONARDO", "-DUSB_VID=0x2341", "-DUSB_PID=0x8036",
                  "-DUSB_MANUFACTURER=\"Unknown\"", "-DUSB_PRODUCT=\"Arduino Leonardo\""]),
}


@dataclass
class Build:
    """One ELF file: its source, how to compile it, the part it is for."""
    name: str
    source: Path
    mcu: str
    part: str
    flags: list = field(default_factory=list)
    board: str = ""  # an Arduino sketch on this board's core when set
    lto: bool = False
    libraries: list = field(default_factory=list)


def program(source, mcu, part, *flags):
    return Build(Path(source).stem, PROGRAMS / source, mcu, part, ["-Os", *flags])


def sketch(name, board, lto, *libraries):
    mcu, part, _, _ = BOARDS[board]
    return Build(name, SKETCHES / f"{name}.cpp", mcu, part, [], board, lto, list(libraries))


def bootloader(name, source, mcu, part, *flags):
    return Build(name, BOOTLOADERS / source, mcu, part, list(flags))


BUILDS = [
    program("hello.c", "atmega328p", "m328p"),
    program("dispatch.c", "atmega328p", "m328p"),
    program("smooth.c", "atmega328p", "m328p"),
    program("far_tables.c", "atmega2560", "m2560"),
    program("trampolines.c", "atmega2560", "m2560"),
    program("tiny_tables.c", "attiny10", "t10"),
    program("virtual.cpp", "atmega32u4", "m32u4", "-std=gnu++11"),
    program("boot.c", "atmega328p", "m328p", "-Wl,--section-start=.text=0x7800"),
    sketch("blink", "uno", False),
    sketch("serial_menu", "uno", True),
    sketch("wire_spi", "uno", True, "Wire", "SPI", "SoftwareSerial", "EEPROM"),
    sketch("mega_logger", "mega", True, "EEPROM"),
    sketch("leonardo_hid", "leonardo", True, "HID"),
    # The Makefiles' flags, at the boot addresses of their targets.
    bootloader("atmegaboot", "atmega/ATmegaBOOT_168.c", "atmega328p", "m328p", "-g", "-Wall",
               "-Os", "-DF_CPU=16000000L", "-DMAX_TIME_COUNT=F_CPU>>4", "-DNUM_LED_FLASHES=1",
               "-DBAUD_RATE=57600", "-Wl,--section-start=.text=0x7800"),
    # With this avr-gcc optiboot takes 532 bytes, more than the 512 of its boot
    # section at 0x7E00: built at 0x7C00, the next size the part offers.
    bootloader("optiboot", "optiboot/optiboot.c", "atmega328p", "m328p", "-g", "-Wall", "-Os",
               "-fno-inline-small-functions", "-fno-split-wide-types", "-mshort-calls",
               "-DF_CPU=16000000L", "-DLED_START_FLASHES=3", "-DBAUD_RATE=115200",
               "-Wl,--section-start=.text=0x7c00", "-Wl,--section-start=.version=0x7ffe",
               "-Wl,--relax", "-Wl,--gc-sections", "-nostartfiles", "-nostdlib"),
    bootloader("stk500v2", "stk500v2/stk500boot.c", "atmega2560", "m2560",
               f"-I{BOOTLOADERS / 'stk500v2'}", "-gdwarf-2", "-DF_CPU=16000000UL", "-Os",
               "-funsigned-char", "-funsigned-bitfields", "-fpack-struct", "-fshort-enums",
               "-fno-jump-tables", "-Wall", "-Wstrict-prototypes", "-std=gnu99",
               "-D_MEGA_BOARD_", "-Wl,--section-start=.text=3E000", "-lm"),
]

# Bootloader, the sketch that goes with it, the bytes of the part's flash.
BOOT_PAIRS = [("atmegaboot", "serial_menu", 0x8000), ("optiboot", "blink", 0x8000),
              ("stk500v2", "mega_logger", 0x40000)]

# Views of one build that judge only some of its objects as data.
VIEWS = [("smooth:tables", "smooth", {"sine", "gamma8"}),
         ("smooth:random", "smooth", {"noise"})]


@dataclass
class Image:
    """One file to list, and the builds whose ELF files judge it."""
    name: str
    part: str
    mcu: str
    file: Path
    builds: list
    binary: bool = False
    objects: set = None  # the names of the objects to judge, None for all


# ---------------------------------------------------------------- building


def run(command):
    """Runs the command; its standard output."""
    done = subprocess.run(command, capture_output=True, timeout=600)
    if done.returncode != 0:
        raise RuntimeError(f"{' '.join(map(str, command))}: {done.stderr.decode()[-2000:]}")
    return done.stdout.decode(errors="replace")


def stamp_of(what, sources):
    text = repr(what) + "".join(f"{s}:{s.stat().st_mtime_ns}" for s in sources)
    return hashlib.sha1(text.encode()).hexdigest()


def fresh(directory, stamp):
    """Whether the directory holds what the stamp says; else empties it."""
    mark = directory / "stamp"
    if mark.exists() and mark.read_text() == stamp:
        return True
    shutil.rmtree(directory, ignore_errors=True)
    directory.mkdir(parents=True)
    return False


def compile_all(sources, flags, directory, lto):
    """Objects of C, C++ and assembler sources, compiled side by side."""
    def one(source):
        out = directory / (source.name + ".o")
        if source.suffix == ".cpp":
            language = ["avr-g++", *CPP_FLAGS, *(LTO if lto else [])]
        elif source.suffix == ".c":
            language = ["avr-gcc", "-std=gnu11", *(LTO if lto else [])]
        else:
            language = ["avr-gcc", "-x", "assembler-with-cpp"]
        run([*language, "-c", *flags, str(source), "-o", str(out)])
        return str(out)
    directory.mkdir(exist_ok=True)
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 2) as pool:
        return list(pool.map(one, sources))


def core_sources():
    return sorted(p for p in (ARDUINO / "cores" / "arduino").iterdir()
                  if p.suffix in (".c", ".cpp", ".S"))


def library_sources(names):
    return [p for name in names for p in sorted((LIBRARIES / name / "src").rglob("*"))
            if p.suffix in (".c", ".cpp")]


def build_sketch(build, elf):
    """As the Arduino IDE builds: the core as an archive, linked with the sketch."""
    mcu, _, variant, defines = BOARDS[build.board]
    includes = [ARDUINO / "cores" / "arduino", ARDUINO / "variants" / variant]
    includes += [LIBRARIES / name / "src" for name in build.libraries]
    flags = [f"-mmcu={mcu}", *ARDUINO_FLAGS, *defines, *(f"-I{i}" for i in includes)]
    objects = compile_all([build.source, *library_sources(build.libraries)], flags,
                          elf.parent, build.lto)
    archive = elf.parent / "core.a"
    run(["avr-gcc-ar", "rcs", str(archive),
         *compile_all(core_sources(), flags, elf.parent / "core", build.lto)])
    run(["avr-gcc", f"-mmcu={mcu}", "-Os", *(["-flto", "-fuse-linker-plugin"] if build.lto else []),
         "-Wl,--gc-sections", "-o", str(elf), *objects, str(archive), "-lm"])


def make(build, work):
    """Builds the ELF file and its flash HEX file, unless they are there."""
    directory = work / build.name
    elf = directory / "firmware.elf"
    sources = [build.source]
    if build.board:
        sources += core_sources() + library_sources(build.libraries)
    stamp = stamp_of(build, sources)
    if not fresh(directory, stamp):
        if build.board:
            build_sketch(build, elf)
        else:
            run(["avr-gcc", f"-mmcu={build.mcu}", str(build.source), *build.flags, "-o", str(elf)])
        run(["avr-objcopy", "-O", "ihex", "-R", ".eeprom", str(elf), str(directory / "flash.hex")])
        (directory / "stamp").write_text(stamp)


def merge(work, boot, app, flash_bytes):
    """The sketch and the bootloader in one HEX file, and the whole flash as a binary."""
    directory = work / f"{app}+{boot}"
    hexes = [work / app / "flash.hex", work / boot / "flash.hex"]
    stamp = stamp_of(["merge", flash_bytes], hexes)
    if not fresh(directory, stamp):
        run(["srec_cat", str(hexes[0]), "-intel", str(hexes[1]), "-intel", "-o",
             str(directory / "merged.hex"), "-intel"])
        run(["srec_cat", str(directory / "merged.hex"), "-intel", "-fill", "0xFF", "0",
             str(flash_bytes), "-o", str(directory / "flash.bin"), "-binary"])
        (directory / "stamp").write_text(stamp)


def corpus(work, only):
    """Builds what the images need; the images, in order."""
    builds = {b.name: b for b in BUILDS}
    images = [Image(b.name, b.part, b.mcu, work / b.name / "flash.hex", [b.name])
              for b in BUILDS]
    images += [Image(view, builds[of].part, builds[of].mcu, work / of / "flash.hex", [of],
                     objects=names) for view, of, names in VIEWS]
    for boot, app, size in BOOT_PAIRS:
        b = builds[boot]
        images.append(Image(f"{app}+{boot}", b.part, b.mcu, work / f"{app}+{boot}" / "merged.hex",
                            [app, boot]))
        images.append(Image(f"{app}+{boot}.bin", b.part, b.mcu,
                            work / f"{app}+{boot}" / "flash.bin", [app, boot], binary=True))
    if only:
        images = [i for i in images if i.name in only or any(n in only for n in i.builds)]
    needed = {n for i in images for n in i.builds}
    for name in [b.name for b in BUILDS if b.name in needed]:
        try:
            make(builds[name], work)
        except RuntimeError as error:
            print(f"{name} does not build, left out: {error}", file=sys.stderr)
            images = [i for i in images if name not in i.builds]
    for boot, app, size in BOOT_PAIRS:
        if any(i.builds == [app, boot] for i in images):
            merge(work, boot, app, size)
    return images


# ---------------------------------------------------------------- the truth


def read_hex(path):
    """The bytes of an Intel HEX file, by address."""
    data, upper = {}, 0
    for line in Path(path).read_text().splitlines():
        if not line.startswith(":"):
            continue
        record = bytes.fromhex(line[1:])
        count, address, kind = record[0], record[1] << 8 | record[2], record[3]
        if kind == 0:
            for i, value in enumerate(record[4:4 + count]):
                data[upper + address + i] = value
        elif kind in (2, 4):
            upper = (record[4] << 8 | record[5]) << (4 if kind == 2 else 16)
    return data


def symbols(elf):
    """(address, size, type, section, name) of each symbol."""
    # "    16: 000000d2     8 FUNC    LOCAL  DEFAULT    1 a"
    row = re.compile(r"^\s*\d+: ([0-9a-f]+)\s+(\d+) (\w+)\s+\w+\s+\w+\s+(\S+) (\S+)$")
    found = []
    for line in run(["avr-readelf", "-s", "-W", str(elf)]).splitlines():
        m = row.match(line)
        if m:
            found.append((int(m[1], 16), int(m[2]), m[3], m[4], m[5]))
    return found


def sections(elf):
    """(name, address, size) of each allocated section."""
    # "  [ 2] .text             PROGBITS        00000000 000094 00021a 00  AX  0   0  2"
    row = re.compile(r"^\s*\[\s*\d+\] (\S+)\s+\S+\s+([0-9a-f]+) [0-9a-f]+ ([0-9a-f]+) \S+\s+(\S*A\S*)")
    return [(m[1], int(m[2], 16), int(m[3], 16))
            for m in map(row.match, run(["avr-readelf", "-S", "-W", str(elf)]).splitlines()) if m]


@functools.lru_cache(maxsize=None)
def vectors_size(mcu):
    """avr-libc's _VECTORS_SIZE for the MCU, in bytes."""
    text = subprocess.run(["avr-gcc", f"-mmcu={mcu}", "-E", "-P", "-"],
                          input="#include <avr/io.h>\nVECTORS _VECTORS_SIZE\n",
                          capture_output=True, text=True).stdout
    expression = text.strip().splitlines()[-1].split("VECTORS", 1)[1]
    if not re.fullmatch(r"[\d\s()*+]+", expression):
        raise RuntimeError(f"_VECTORS_SIZE of {mcu}: {expression}")
    return eval(expression)  # digits and arithmetic only, checked above


def objdump(elf):
    """(byte address, mnemonic, operands, comment) of each instruction, and None
    where a new symbol starts."""
    # "     8ac:\t0e 94 56 04 \tcall\t0x8ac\t; 0x8ac <foo>"
    row = re.compile(r"^\s*([0-9a-f]+):\t(?:[0-9a-f]{2} )+\s*\t(\S+)\t?([^;]*)(?:;\s*(.*))?$")
    shown = []
    for line in run(["avr-objdump", "-d", "-z", str(elf)]).splitlines():
        m = row.match(line)
        if m:
            shown.append((int(m[1], 16), m[2], m[3].strip(), m[4] or ""))
        elif line.endswith(">:"):
            shown.append(None)
    return shown


def ranges_cover(ranges, byte):
    return any(start <= byte < end for start, end in ranges)


def word_at(flash, byte):
    return flash.get(byte, 0) | flash.get(byte + 1, 0) << 8


@dataclass
class Truth:
    """What the ELF files say about the flash bytes."""
    functions: list = field(default_factory=list)  # (name, start, size)
    objects: list = field(default_factory=list)  # (name, start, bytes), at their flash address
    initial: list = field(default_factory=list)  # (start, end) of the .data initial values
    data: set = field(default_factory=set)  # bytes of objects and of the initial values
    tables: list = field(default_factory=list)  # (start, end): constructor tables, other sections
    sections: list = field(default_factory=list)  # (start, end) of all that is in flash
    vectors: list = field(default_factory=list)  # (start, end)
    references: dict = field(default_factory=dict)  # word address -> what refers to it

    def not_code(self, byte):
        return (byte in self.data or ranges_cover(self.tables, byte)
                or not ranges_cover(self.sections, byte))

    def refer(self, word, why):
        self.references.setdefault(word, why)


def judge_elf(elf, mcu, truth):
    flash = read_hex(elf.parent / "flash.hex")
    syms = symbols(elf)
    named = {name: address for address, _, _, _, name in syms}
    load = (named.get("__data_load_start", 0), named.get("__data_load_end", 0))
    data_start = {name: address for name, address, _ in sections(elf)}.get(".data", 0)
    note_sections(elf, named, load, mcu, truth)
    for address, size, kind, _, name in syms:
        if kind == "FUNC" and address < 0x800000 and size:
            truth.functions.append((name, address, size))
        # An object in SRAM with an initial value stands in flash as that.
        start = address if address < 0x800000 else load[0] + address - data_start
        if kind != "OBJECT" or not size or not (address < 0x800000 or load[0] <= start < load[1]):
            continue
        data = bytes(flash.get(b, 0xFF) for b in range(start, start + size))
        truth.objects.append((name, start, data))
        truth.data.update(range(start, start + size))
        if address >= 0x800000:
            stored_addresses(flash, start, start + size, f"{name} in .data", truth)
    for table in ("ctors", "dtors"):
        stored_addresses(flash, named.get(f"__{table}_start", 0), named.get(f"__{table}_end", 0),
                         f"{table} table", truth)
    jumps_and_calls(objdump(elf), named, truth)


def note_sections(elf, named, load, mcu, truth):
    """The extents of the sections, the tables and the vectors."""
    for name, address, size in sections(elf):
        if address < 0x800000 and size:
            truth.sections.append((address, address + size))
            if name != ".text":
                truth.tables.append((address, address + size))
    for table in ("ctors", "dtors"):
        truth.tables.append((named.get(f"__{table}_start", 0), named.get(f"__{table}_end", 0)))
    truth.sections.append(load)
    truth.initial.append(load)
    truth.data.update(range(*load))
    if "__vectors" in named:
        truth.vectors.append((named["__vectors"], named["__vectors"] + vectors_size(mcu)))


def stored_addresses(flash, start, end, why, truth):
    for b in range(start, end - 1, 2):
        truth.refer(word_at(flash, b), f"{why} at {b // 2:04X}")


def jumps_and_calls(shown, named, truth):
    """The destinations of calls, jumps and branches, and ldi pairs."""
    trampolines = (named.get("__trampolines_start", 0), named.get("__trampolines_end", 0))
    for address, mnemonic, operands, comment in filter(None, shown):
        if truth.not_code(address):
            continue  # objdump decodes data too
        target = re.match(r"0x([0-9a-f]+)", comment) if operands.startswith(".") else None
        if mnemonic in ("call", "jmp"):
            target = re.match(r"0x([0-9a-f]+)", operands)
        if target:
            where = "trampoline" if trampolines[0] <= address < trampolines[1] else mnemonic
            truth.refer(int(target[1], 16) // 2, f"{where} at {address // 2:04X}")
    for word, why in ldi_pairs(shown, truth):
        truth.refer(word, why)


def ldi_pairs(shown, truth, reach=6):
    """Word addresses that an ldi of rN and one of rN+1 near it load together,
    within one stretch of code under one symbol."""
    row = re.compile(r"r(\d+), 0x([0-9A-Fa-f]+)")
    stretches, current = [], []
    for instruction in shown + [None]:
        if instruction is None or truth.not_code(instruction[0]):
            stretches.append(current)
            current = []
        else:
            current.append(instruction)
    for instructions in stretches:
        loads = [(i, row.match(operands)) for i, (_, mnemonic, operands, _) in
                 enumerate(instructions) if mnemonic == "ldi"]
        loads = [(i, int(m[1]), int(m[2], 16)) for i, m in loads if m]
        for i, register, low in loads:
            near = [(abs(j - i), value) for j, r, value in loads
                    if r == register + 1 and abs(j - i) <= reach]
            if register % 2 == 0 and near:
                yield low | min(near)[1] << 8, f"ldi pair at {instructions[i][0] // 2:04X}"


def truth_of(image, work):
    truth = Truth()
    builds = {b.name: b for b in BUILDS}
    for name in image.builds:
        judge_elf(work / name / "firmware.elf", builds[name].mcu, truth)
    return truth


# ---------------------------------------------------------------- the listing


@dataclass
class Line:
    word: int
    kind: str  # "code", "data" or "skip"
    label: str
    vector: str
    text: str
    words: int  # what the line itself shows
    runs: list = field(default_factory=list)  # (first byte, text) of its quoted runs


# "avr0012:\tldi\tr24, 0x0A\t\t; 0012 E00A", "\t\t.db\t\"ab\", 0x00\t\t; 0034",
# "\t\tjmp\tavr0054\t\t; 0000 940C 0054\t; RESET"
LINE = re.compile(r"^(?:(\w+):)?\t+(\S+)(?:\t(.*?))?\t*; ([0-9A-F]{4,6})((?: [0-9A-F]{4})*)"
                  r"(?:\t; (\w+))?$")
SKIP = re.compile(r"^; (\d+) words .*, from word ([0-9A-F]+), are left out$")


def db_row(word, operands):
    """The number of bytes of a .db row, and (first byte, text) of its quoted runs."""
    count, runs = 0, []
    for token in re.findall(r'"[^"]*"|[^,\s][^,]*', operands):
        if token.startswith('"'):
            runs.append((2 * word + count, token[1:-1]))
            count += len(token) - 2
        else:
            count += 1
    return count, runs


def parse_line(m):
    label, mnemonic, operands, address, words, vector = m.groups()
    line = Line(int(address, 16), "data" if mnemonic.startswith(".") else "code", label, vector,
                m[0], len(words.split()) or 1)
    if mnemonic == ".db":
        count, line.runs = db_row(line.word, operands or "")
        line.words = (count + 1) // 2
    return line


def parse_listing(text):
    lines = []
    for raw in text.splitlines():
        if raw.strip() in (".eseg", ".exit", ".section .eeprom"):
            break
        m, skip = LINE.match(raw), SKIP.match(raw)
        if m:
            lines.append(parse_line(m))
        elif skip:
            lines.append(Line(int(skip[2], 16), "skip", None, None, raw, int(skip[1])))
    return Listing(sorted(lines, key=lambda line: line.word))


class Listing:
    """The lines of a listing and the words each covers."""

    def __init__(self, lines):
        self.lines = lines
        self.starts = [line.word for line in lines]
        self.labels = {line.word: line for line in lines if line.label}

    def at(self, word):
        """The line that covers the word, or None."""
        i = bisect.bisect_right(self.starts, word) - 1
        if i < 0:
            return None
        line = self.lines[i]
        last = i + 1 == len(self.lines)
        return line if not last or word < line.word + line.words else None

    def kind(self, byte):
        line = self.at(byte // 2)
        return line.kind if line else "none"

    def quoted(self):
        """Byte addresses listed inside quotes."""
        return {b for line in self.lines for start, text in line.runs
                for b in range(start, start + len(text))}


# ---------------------------------------------------------------- figures


UNQUOTABLE = re.compile(r'["\'\\]|[^\x20-\x7e]')


def is_string(data):
    # Two characters at least: a lone one is as likely a number (0x0020).
    return (len(data) >= 3 and data[-1] == 0
            and all(0x20 <= c < 0x7F or c in (9, 10, 13) for c in data[:-1]))


def pieces(start, data):
    """(first byte, text) of each stretch an assembler can quote."""
    text = data[:-1].decode("latin-1")
    found, at = [], 0
    for m in list(UNQUOTABLE.finditer(text)) + [None]:
        end = m.start() if m else len(text)
        if end > at:
            found.append((start + at, text[at:end]))
        at = (m.end() if m else end)
    return found


def string_whole(listing, start, data):
    runs = [(s, t) for line in listing.lines for s, t in line.runs
            if line.word * 2 <= start + len(data) and start < 2 * (line.word + line.words)]
    return all(any(s <= p and p + len(t) <= s + len(r) and r[p - s:p - s + len(t)] == t
                   for s, r in runs) for p, t in pieces(start, data))


def code_figures(truth, listing):
    code = {b: name for name, start, size in truth.functions for b in range(start, start + size)}
    return {"code": [sum(listing.kind(b) == "code" for b in code), len(code)],
            "code_faults": fault_runs(listing, code, lambda b: listing.kind(b) != "code")}


def label_figures(truth, listing):
    referred = {start // 2: name for name, start, _ in truth.functions
                if start // 2 in truth.references}
    missing = [f"{name} ({word:04X}, {truth.references[word]})"
               for word, name in sorted(referred.items()) if word not in listing.labels]
    return {"labels": [len(referred) - len(missing), len(referred)], "missing": missing}


def data_figures(truth, listing, objects):
    """Over the objects named, or all objects and the .data initial values."""
    owners = {b: name for name, start, data in truth.objects for b in range(start, start + len(data))
              if objects is None or name in objects}
    if objects is None:
        owners.update({b: ".data" for start, end in truth.initial for b in range(start, end)
                       if b not in owners})
    shown = [listing.kind(b) in ("data", "skip") for b in owners]
    return {"data": [sum(shown), len(shown)],
            "data_faults": fault_runs(listing, owners,
                                      lambda b: listing.kind(b) not in ("data", "skip"))}


def place_figures(truth, listing):
    """Labels on data, names of vectors outside the vector table."""
    wrong = [line for line in listing.labels.values()
             if line.kind == "data" and truth.not_code(2 * line.word)]
    stray = [line for line in listing.lines
             if line.vector and not ranges_cover(truth.vectors, 2 * line.word)]
    return {"labels_on_data": [f"{line.word:04X} {line.label}" for line in wrong],
            "stray_vectors": [f"{line.word:04X} {line.vector}" for line in stray]}


def text_figures(truth, listing, objects):
    """Strings not whole in quotes, other objects with bytes in quotes."""
    judged = [o for o in truth.objects if objects is None or o[0] in objects]
    strings = [o for o in judged if is_string(o[2])]
    split = [(n, s, d) for n, s, d in strings if not string_whole(listing, s, d)]
    quoted = listing.quoted()
    tables = [o for o in judged if not is_string(o[2])]
    in_quotes = [(n, s) for n, s, d in tables if any(b in quoted for b in range(s, s + len(d)))]
    return {"strings": [len(split), len(strings)],
            "split_strings": [f"{n} ({s // 2:04X}{'+1' if s % 2 else ''}) {d[:-1]!r}"
                              for n, s, d in split],
            "tables": [len(in_quotes), len(tables)],
            "quoted_tables": [f"{n} ({s // 2:04X})" for n, s in in_quotes]}


def figures(image, truth, listing):
    return {"image": image.name, "part": image.part, **code_figures(truth, listing),
            **label_figures(truth, listing), **data_figures(truth, listing, image.objects),
            **place_figures(truth, listing), **text_figures(truth, listing, image.objects)}


def fault_runs(listing, owners, wrong):
    """Stretches of bytes that list wrongly: who owns them and the line shown."""
    runs = []
    for b in sorted(owners):
        if not wrong(b):
            continue
        if runs and runs[-1][1] == b and runs[-1][2] == owners[b]:
            runs[-1][1] = b + 1
        else:
            runs.append([b, b + 1, owners[b]])
    out = []
    for start, end, owner in runs:
        line = listing.at(start // 2)
        shown = re.sub(r"\s+", " ", line.text.strip()) if line else "nothing"
        out.append(f"{owner} bytes {start:05X}-{end - 1:05X} (word {start // 2:04X}): {shown}")
    return out


# ---------------------------------------------------------------- round trip


@functools.lru_cache(maxsize=None)
def avra_devices():
    return run(["avra", "--devices"])


def flash_bytes(image):
    if image.binary:
        return {i: b for i, b in enumerate(image.file.read_bytes())}
    return read_hex(image.file)


def same_image(want, got):
    """Whether the two agree, erased bytes being bytes not given."""
    return ({a: v for a, v in want.items() if v != 0xFF}
            == {a: v for a, v in got.items() if v != 0xFF})


def input_options(image):
    return ["-i", "binary"] if image.binary else []


def avra_knows(mcu):
    return bool(re.search(rf"^\s*{re.escape(mcu)}\s", avra_devices(), re.M | re.I))


def assembled(syntax, source, image, directory):
    """The flash bytes the assembler makes of the listing, or None when it fails."""
    out = directory / "assembled.hex"
    if syntax == "avra":
        steps = [["avra", "-o", out, "-e", directory / "eeprom.hex", source]]
    else:
        elf = directory / "assembled.elf"
        steps = [["avr-gcc", "-nostdlib", f"-mmcu={image.mcu}", source, "-o", elf],
                 ["avr-objcopy", "-O", "ihex", "-j", ".text", elf, out]]
    for step in steps:
        if subprocess.run(list(map(str, step)), capture_output=True).returncode != 0:
            return None
    return read_hex(out)


def round_trip(kestrow, image, directory):
    """'yes', 'NO' or '-' (avra does not know the part) for avra, then avr-gcc."""
    want, results = flash_bytes(image), []
    for syntax, suffix in (("avra", ".asm"), ("gnu", ".S")):
        if syntax == "avra" and not avra_knows(image.mcu):
            results.append("-")
            continue
        done = subprocess.run([kestrow, "-r", "-s", syntax, "-p", image.part,
                               *input_options(image), str(image.file)], capture_output=True)
        source = directory / f"listing{suffix}"
        source.write_bytes(done.stdout)
        got = assembled(syntax, source, image, directory) if done.returncode == 0 else None
        results.append("yes" if got is not None and same_image(want, got) else "NO")
    return results


# ---------------------------------------------------------------- the table


def listing_of(kestrow, image):
    done = subprocess.run([kestrow, "-p", image.part, *input_options(image), str(image.file)],
                          capture_output=True, timeout=600)
    if done.returncode != 0:
        raise RuntimeError(f"{kestrow} on {image.file}: {done.stderr.decode()}")
    return done.stdout.decode(errors="replace")


def fraction(pair):
    return f"{pair[0]}/{pair[1]}"


def print_table(rows, details):
    heads = ["image", "part", "code", "labels", "data %", "lbl@dat", "vectors", "strings",
             "tables"]
    round_trip_shown = any("avra" in r for r in rows)
    heads += ["avra", "gnu"] if round_trip_shown else []
    table = [heads]
    for r in rows:
        table.append([r["image"], r["part"], fraction(r["code"]), fraction(r["labels"]),
                      f"{100 * r['data'][0] / r['data'][1]:.1f}" if r["data"][1] else "-",
                      str(len(r["labels_on_data"])), str(len(r["stray_vectors"])),
                      fraction(r["strings"]), fraction(r["tables"])]
                     + ([r.get("avra", "-"), r.get("gnu", "-")] if round_trip_shown else []))
    widths = [max(len(row[i]) for row in table) for i in range(len(heads))]
    for row in table:
        print("  ".join(cell.ljust(w) if i == 0 else cell.rjust(w)
                        for i, (cell, w) in enumerate(zip(row, widths))).rstrip())
    print()
    for r in rows:
        if r["missing"]:
            print(f"{r['image']}: no label on {', '.join(r['missing'][:5])}"
                  + (f" and {len(r['missing']) - 5} more" if len(r["missing"]) > 5 else ""))
    if details:
        print_details(rows)


def print_details(rows):
    kinds = [("code_faults", "function bytes not on instruction lines"),
             ("missing", "functions referred to without a label"),
             ("data_faults", "data bytes not on data lines"),
             ("labels_on_data", "labels on data"), ("stray_vectors", "vector names outside the table"),
             ("split_strings", "strings not whole in one quoted run"),
             ("quoted_tables", "tables with bytes in quotes")]
    for r in rows:
        for key, title in kinds:
            if r[key]:
                print(f"\n{r['image']}: {title}")
                for item in r[key]:
                    print(f"  {item}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--kestrow", required=True, help="the kestrow binary to measure")
    parser.add_argument("--work", type=Path,
                        default=Path(tempfile.gettempdir()) / "kestrow-figures",
                        help="where the corpus is built and kept")
    parser.add_argument("--round-trip", action="store_true",
                        help="also assemble the -r listings and compare the images")
    parser.add_argument("--only", nargs="+", metavar="NAME", help="these images or builds only")
    parser.add_argument("--json", action="store_true", help="the figures as JSON")
    parser.add_argument("--details", action="store_true",
                        help="list every wrong stretch, label, vector, string and table")
    args = parser.parse_args()
    kestrow = str(Path(args.kestrow).resolve())
    rows = []
    for image in corpus(args.work.resolve(), set(args.only or [])):
        row = figures(image, truth_of(image, args.work.resolve()),
                      parse_listing(listing_of(kestrow, image)))
        if args.round_trip:
            with tempfile.TemporaryDirectory() as scratch:
                row["avra"], row["gnu"] = round_trip(kestrow, image, Path(scratch))
        rows.append(row)
    if args.json:
        json.dump(rows, sys.stdout, indent=1)
        print()
    else:
        print_table(rows, args.details)


if __name__ == "__main__":
    main()
