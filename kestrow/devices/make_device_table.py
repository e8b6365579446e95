#!/usr/bin/env python3
"""Writes kestrow/devices/device_table.cpp, the table of the parts kestrow lists for.

The facts come from the tools Debian packages for AVR work, never from memory:
  - the parts: every part for which avr-libc has an I/O header and avr-gcc a device-specs
    file, and every part avra 1.4.2 lists;
  - flash and EEPROM sizes: avra's list where avra knows the part, else avr-libc's header
    (FLASHEND, E2END), each checked against the other and against avr-gcc's device-specs;
    the number of fuse bytes: avr-libc's header (FUSE_MEMORY_SIZE); where the flash
    appears in the data space: avr-gcc's __AVR_PM_BASE_ADDRESS__; the boot sections: the
    parts facts file (facts/avr-parts-facts.tsv, from avrdude);
    where SRAM starts: avr-libc (RAMSTART), else avra;
  - the architecture: avr-gcc's device-specs; avrdude's part id where it has one;
  - which instruction forms a part has: avra and avr-as (through avr-gcc -mmcu=PART) each
    assemble one sample line of every form for the part (see form_probes.py);
  - the I/O register names at I/O addresses 0x00 to 0x3F: the part's definition file in
    avra's include folder, or avr-libc's I/O header; the names in the data space above
    them, and the interrupt vectors: avr-libc's I/O header (its deprecated SIG_ names
    left out);
  - the AVR8X parts (tinyAVR 0/1/2, megaAVR 0, AVR Dx/Ex), which avr-libc 2.0 and avra do
    not know: the parts facts file's rows of that family, their registers and vectors
    from the facts files beside it (facts/avr8x-registers.tsv, facts/avr8x-vectors.tsv),
    the names of their fuse bytes from avrdude's configuration, each checked against
    avrdude and avr-gcc where these know the part.

    make_device_table.py            rewrites the table
    make_device_table.py --check    exits 1 when the committed table differs
    make_device_table.py --notes    also prints where the sources fall short: the parts
                                    that take a sibling's facts, vector counts that
                                    disagree, names left out
Exits 77 (a skipped test) when avra, avr-gcc, avr-libc or avrdude is missing, unless
CI=true.
"""

import os
import re
import sys
from concurrent.futures import ThreadPoolExecutor

sys.dont_write_bytecode = True  # the test runs the script in the source tree
import form_probes  # noqa: E402
from tool_definitions import (Missing, LibcPart, avra_devices, avrdude_entry,  # noqa: E402
                              avrdude_ids, avrdude_parts, definition_files, gcc_devices,
                              io_from_definition_file, libc_headers)

HERE = os.path.dirname(os.path.abspath(__file__))
TABLE = os.path.join(HERE, "device_table.cpp")
# The memories of the parts as avrdude tabulates them, and the register and vector tables
# of the AVR8X parts (see each file's first line).
PARTS_FACTS = os.path.join(HERE, "facts", "avr-parts-facts.tsv")
REGISTER_FACTS = os.path.join(HERE, "facts", "avr8x-registers.tsv")
VECTOR_FACTS = os.path.join(HERE, "facts", "avr8x-vectors.tsv")

# Where avra 1.4.2 lists a size that the part's datasheet and avr-libc contradict.
SIZE_CORRECTIONS = {
    "ATmega8515": {"flash": 4096},  # 8 KiB of flash; avra lists 8192 words
    "ATmega644P": {"eeprom": 2048},  # avra lists 2096 bytes
    "ATmega644PA": {"eeprom": 2048},
}
# Where avra's size stays although avr-libc gives another.
AVRA_SIZES_KEPT = {
    # The FPSLIC shares its 36 KiB of SRAM between program and data: avra takes 16 KiB
    # of program memory (8192 words), avr-libc the most it can be (FLASHEND 0x7FFF).
    "AT94K": {"flash"},
}

# Parts that avra lists but avr-libc has no header for take the facts they lack (I/O names
# where avra has no definition file, data names, vectors, and the architecture where
# avr-gcc does not know them either) from the part they were derived from.
SIBLINGS = {
    "ATmega603": "ATmega103",  # the ATmega103 with half the flash
    "ATmega104": "ATmega128",  # avra gives it the ATmega128's instruction set, not the ATmega103's
    "ATmega1284PA": "ATmega1284P",
    "ATmega328PB": "ATmega328P",
}
# avr-gcc's help: "avr3 - classic AVR core with up to 64K program memory, avr31 - ... up to
# 128K"; the ATmega603 has 64 KiB, and avra refuses it the ATmega103's elpm.
FAMILY_CORRECTIONS = {"ATmega603": "avr3"}

# The two parts of the historic command line keep the names and the grouping of the
# historic listing header; None is an empty line.
HISTORIC_IO = [
    ("SREG", 0x3F), ("SPH", 0x3E), ("SPL", 0x3D), None,
    ("EEARH", 0x1F), ("EEARL", 0x1E), ("EEDR", 0x1D), ("EECR", 0x1C), None,
    ("PORTA", 0x1B), ("DDRA", 0x1A), ("PINA", 0x19), ("PORTB", 0x18), ("DDRB", 0x17),
    ("PINB", 0x16), ("PORTC", 0x15), ("DDRC", 0x14), ("PINC", 0x13), ("PORTD", 0x12),
    ("DDRD", 0x11), ("PIND", 0x10),
]
HISTORIC_PARTS = {"AT90S8515", "ATmega161"}
HISTORIC_FAR_TARGET_BITS = 13
MAX_FAR_TARGET_BITS = 22  # jmp and call carry 22 bits of word address

# The AVR8X parts: the parts facts file's rows of this family.
AVR8X = "AVR8X (UPDI)"
# Their series by name: avrdude's entry of the series' common values (the names of the fuse
# bytes, for the parts that avrdude 7.1 does not list yet), and the data address where the
# flash appears, from the datasheets' memory maps: the whole flash at 0x8000 on the tinyAVR
# 0/1/2 (avr-gcc's __AVR_PM_BASE_ADDRESS__) and at 0x4000 on the megaAVR 0 (avrdude's flash
# offset there, which is the data address), 32 KiB of it at 0x8000 on the AVR Dx/Ex.
AVR8X_SERIES = [(r"ATtiny", ".avr8x_tiny", 0x8000), (r"ATmega", ".avr8x_mega", 0x4000),
                (r"AVR\d+D", ".avrdx", 0x8000), (r"AVR\d+E", ".avrex", 0x8000)]
# The rows that lack some facts take them from the part of their series they were derived
# from: the ATtiny3214 (no register table) is the ATtiny1614 with twice the flash, the
# AVR8EA28 and AVR8EA32 (no tables, fuses or SRAM) are the AVR16EA28 and AVR16EA32 with
# half; their datasheet gives them 1 KiB of SRAM, which ends at 0x7FFF as on every AVR Ex.
AVR8X_SIBLINGS = {
    "ATtiny3214": ("ATtiny1614", ["register table"]),
    "AVR8EA28": ("AVR16EA28", ["register table", "vector table", "vectors", "fuse bytes"]),
    "AVR8EA32": ("AVR16EA32", ["register table", "vector table", "vectors", "fuse bytes"]),
}
AVR8X_CORRECTIONS = {"AVR8EA28": {"SRAM start": "31744", "SRAM bytes": "1024"},
                     "AVR8EA32": {"SRAM start": "31744", "SRAM bytes": "1024"}}
# The AVRxt core of these parts has no des (the AVR instruction set), which avr-as takes
# for every XMEGA architecture.
AVRXT_LACKS = {"Des"}
# The flash above which a part needs elpm.
LPM_REACH = 0x10000
# The architectures of the AVR8X parts (see avr8x_family).
AVR8X_FAMILIES = ["avrxmega2", "avrxmega3", "avrxmega4"]

# The architectures with jmp and call, whose vectors take two words each.
JMP_FAMILIES = {"avr3", "avr31", "avr35", "avr5", "avr51", "avr6"}
# XMEGA headers also name the fuse, lock-bit and signature rows, which the NVM controller
# reads at offsets of their own: no data addresses.
OTHER_SPACES = ("FUSE_", "LOCKBIT_", "PRODSIGNATURES_")
# <avr/common.h> names the core's own registers on every part, the header's names aside.
CORE_REGISTERS = [("SREG", 0x3F), ("SPL", 0x3D), ("SPH", 0x3E)]
# A data name must not read as a register or an instruction to avra or avr-as.
REGISTER_NAMES = {"r%d" % n for n in range(32)} | {"x", "y", "z", "xl", "xh", "yl", "yh",
                                                   "zl", "zh"}
MNEMONICS = set("""
adc add adiw and andi asr bclr bld brbc brbs brcc brcs break breq brge brhc brhs brid brie
brlo brlt brmi brne brpl brsh brtc brts brvc brvs bset bst call cbi cbr clc clh cli cln clr
cls clt clv clz com cp cpc cpi cpse dec des eicall eijmp elpm eor fmul fmuls fmulsu icall
ijmp in inc jmp lac las lat ld ldd ldi lds lpm lsl lsr mov movw mul muls mulsu neg nop or
ori out pop push rcall ret reti rjmp rol ror sbc sbci sbi sbic sbis sbiw sbr sbrc sbrs sec
seh sei sen ser ses set sev sez sleep spm st std sts sub subi swap tst wdr xch
""".split())


def is_xmega(part):
    return part["family"].startswith("avrxmega")


def io_end(part):
    # Classic parts see I/O 0x00-0x3F at data 0x20-0x5F; XMEGA and the reduced core at
    # data 0x00-0x3F.
    return 0x40 if is_xmega(part) or part["family"] == "avrtiny" else 0x60


def libc_sizes(libc, gcc, disagreements):
    """Flash words, EEPROM bytes and the start of SRAM as avr-libc's header gives them,
    checked against its other macros and avr-gcc's data start."""
    flash = (libc.number("FLASHEND") + 1) // 2
    e2end = libc.number("E2END") or 0  # 0 on the parts without EEPROM
    eeprom = e2end + 1 if e2end else 0
    sram = libc.number("RAMSTART")
    for macro, value in (("E2SIZE", eeprom), ("EEPROM_SIZE", eeprom),
                         ("PROGMEM_SIZE", 2 * flash), ("INTERNAL_SRAM_START", sram)):
        if libc.number(macro) not in (None, value):
            disagreements.append("avr-libc's %s %#x" % (macro, libc.number(macro)))
    if gcc and gcc["dataStart"] not in (None, sram):
        disagreements.append("avr-gcc's data start %#x, avr-libc's RAMSTART %#x"
                             % (gcc["dataStart"], sram))
    return flash, eeprom, sram


def sizes(part, avra, gcc, libc):
    """Flash words, EEPROM bytes and the start of SRAM: avra's sizes where avra knows the
    part, avr-libc's otherwise, and its start of SRAM wherever it has a header."""
    disagreements = []
    ours = libc_sizes(libc, gcc, disagreements) if libc else None
    if not avra:
        return ours + (disagreements,)
    avra = dict(avra, **SIZE_CORRECTIONS.get(part["name"], {}))
    if ours:
        for field, value in zip(("flash", "eeprom"), ours):
            if value != avra[field] and field not in AVRA_SIZES_KEPT.get(part["name"], ()):
                disagreements.append("avra's %s %d, avr-libc's %d" % (field, avra[field], value))
        if avra["ramSize"] and avra["ramStart"] != ours[2]:
            disagreements.append("avra's RAM start %#x, avr-libc's %#x"
                                 % (avra["ramStart"], ours[2]))
    return avra["flash"], avra["eeprom"], ours[2] if ours else avra["ramStart"], disagreements


def io_from_libc(part, libc):
    kind = "MEM8" if is_xmega(part) else "IO8"
    names = [(n, a) for n, k, a in libc.registers
             if k == kind and a <= 0x3F and not n.startswith(OTHER_SPACES)]
    # <avr/common.h> adds the core registers the part headers leave out: SPH only where
    # the stack can pass 0xFF, or on the reduced core (its data space has SRAM from 0x40).
    has_sph = part["ramEnd"] >= 0x100 or part["sramStart"] == 0x40
    core = [c for c in CORE_REGISTERS if c[0] != "SPH" or has_sph]
    return names + [c for c in core if c[0] not in {n for n, _ in names}]


def io_names(part, files, libc_of):
    # The part's own definition file or header, else its sibling's.
    for name in dict.fromkeys([part["name"], SIBLINGS.get(part["name"], part["name"])]):
        if name.lower() in files:
            found = io_from_definition_file(files[name.lower()])
            break
        if libc_of(name):
            found = io_from_libc(part, libc_of(name))
            break
    else:
        raise SystemExit("no I/O names for %s" % part["name"])
    return io_by_address(part, found)


def io_by_address(part, found):
    # One name per I/O address: the first the source gives.
    by_address = {}
    for n, a in found:
        if a <= 0x3F:
            by_address.setdefault(a, n)
    if by_address.get(0x3F) != "SREG":
        raise SystemExit("%s: no SREG at I/O 0x3F" % part["name"])
    return by_address


def header_io(part, by_address):
    if part["name"] in HISTORIC_PARTS:
        return HISTORIC_IO
    # Highest address first, the bit-addressable registers 0x00 to 0x1F apart.
    high = [(by_address[a], a) for a in sorted(by_address, reverse=True) if a >= 0x20]
    low = [(by_address[a], a) for a in sorted(by_address, reverse=True) if a < 0x20]
    return high + ([None] if high and low else []) + low


def usable_name(name):
    return (re.fullmatch(r"[A-Za-z_]\w*", name) is not None
            and name.lower() not in REGISTER_NAMES and name.lower() not in MNEMONICS)


def data_names(part, libc, notes):
    """The names at the data addresses from the end of the I/O space to SRAM."""
    low, high = io_end(part), part["sramStart"]
    registers = [r for r in libc.registers if not r[0].startswith(OTHER_SPACES)]
    by_address = {}
    for name, kind, address in registers:
        if kind == "MEM8" and low <= address < high:
            by_address.setdefault(address, name)
    # A 16-bit register's bytes where the header names neither.
    for name, kind, address in registers:
        if kind == "MEM16":
            for suffix, byte in (("L", address), ("H", address + 1)):
                if (low <= byte < high and byte not in by_address
                        and name + suffix not in libc.macros):
                    by_address[byte] = name + suffix
    return usable_data_names(part, by_address, notes)


def usable_data_names(part, by_address, notes):
    """(name, address) by address, the names that would read as something else left out."""
    names = []
    for address in sorted(by_address):
        if usable_name(by_address[address]):
            names.append((by_address[address], address))
        else:
            notes.append("%s: %s at %#06x is no usable name" % (part["name"], by_address[address],
                                                                   address))
    return names


def vector_table(part, libc, notes):
    """The vectors by number, RESET first, None where no name has the number."""
    size = libc.number("_VECTORS_SIZE")
    vector_bytes = 2 * part["vectorWords"]
    if libc.number("_VECTOR_SIZE") not in (None, vector_bytes):
        raise SystemExit("%s: avr-libc's vectors are not of %d bytes"
                         % (part["name"], vector_bytes))
    by_number = {}
    for name, number in libc.vectors():
        if not name.startswith("SIG_"):
            by_number.setdefault(number, name)
    named = max(by_number) + 1 if by_number else 0
    count = size // vector_bytes if size is not None else named
    if size is None or size != count * vector_bytes or named != count:
        # The vectors the names reach are there whatever the size says.
        notes.append("%s: _VECTORS_SIZE %s makes %d vectors of %d bytes, names reach %d: %d"
                     % (part["name"], size, count, vector_bytes, named, max(count, named)))
        count = max(count, named)
    return ["RESET"] + [by_number.get(n) for n in range(1, count)] if count else []


def facts_rows(path):
    """The rows of a facts file, each with its columns by the headings of the second line."""
    with open(path) as f:
        lines = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    headings = [h.strip() for h in lines[1]]
    headings[0] = headings[0].lstrip("# ")
    return [dict(zip(headings, row)) for row in lines[2:] if not row[0].startswith("#")]


def parts_facts():
    """The rows of the parts facts file by part name."""
    return {row["part"]: row for row in facts_rows(PARTS_FACTS)}


def facts_tables(path, key):
    """The rows of a facts file in their order, by the table the `key` column names."""
    tables = {}
    for row in facts_rows(path):
        tables.setdefault(row[key], []).append(row)
    return tables


def boot_sections(part, facts):
    """How many boot section sizes the part offers and the smallest in bytes (each next one
    twice the last); none where the facts know of no boot section or of no size of it (the
    AVR8X parts set theirs by a fuse)."""
    row = facts.get(part["name"])
    if not row or int(row["boot sections"]) <= 0 or int(row["smallest boot section bytes"]) <= 0:
        return 0, 0
    return int(row["boot sections"]), int(row["smallest boot section bytes"])


def short_id(name):
    # avrdude's part ids: the name in lower case with the family abbreviated.
    for family, abbreviation in (("ATmega", "m"), ("ATtiny", "t"), ("ATxmega", "x"),
                                 ("AT90CAN", "c"), ("AT90PWM", "pwm"), ("AT90USB", "usb")):
        if name.startswith(family):
            return abbreviation + name[len(family):].lower()
    m = re.fullmatch(r"AT90([SC])(\d+)", name)
    if m:
        return ("" if m.group(1) == "S" else "c") + m.group(2)
    return name.lower()


FAMILY_ORDER = ["AT90S", "AT90C", "ATtiny", "ATmega", "AT90CAN", "AT90PWM", "AT90SCR",
                "AT90USB", "AT43USB", "AT76C", "AT86RF", "AT94K", "ATA", "ATxmega", "AVR"]


def sort_key(part):
    m = re.fullmatch(r"(ATtiny|ATmega|ATxmega|AT90CAN|AT90PWM|AT90SCR|AT90USB|AT90S|AT90C"
                     r"|AT43USB|AT76C|AT86RF|AT94K|ATA|AVR|\D*)(\d*)(.*)", part["name"])
    family = m.group(1)
    rank = FAMILY_ORDER.index(family) if family in FAMILY_ORDER else len(FAMILY_ORDER)
    return (rank, int(m.group(2) or 0), m.group(3))


def far_target_bits(part):
    if part["name"] in HISTORIC_PARTS:
        return HISTORIC_FAR_TARGET_BITS
    bits = (part["flash"] - 1).bit_length()
    if bits > MAX_FAR_TARGET_BITS:
        raise SystemExit("%s: %d words of flash are more than jmp reaches"
                         % (part["name"], part["flash"]))
    return bits


def check_names(parts):
    # Lookups take names and ids in any case: no string may lead to two parts.
    owner = {}
    for part in parts:
        for text in {part["name"].lower(), part["id"].lower()}:
            if owner.setdefault(text, part["name"]) != part["name"]:
                raise SystemExit("'%s' names both %s and %s" % (text, owner[text], part["name"]))


def shared_arrays(parts, field, prefix):
    """One array per distinct content: the name of each part's array, and the arrays."""
    names, arrays = {}, []
    for part in parts:
        content = tuple(part[field])
        if not content:
            part[field + "Array"] = None
            continue
        if content not in names:
            names[content] = prefix + part["name"]
            arrays.append((names[content], content))
        part[field + "Array"] = names[content]
    return arrays


def form_set(names):
    """The forms by their names as the table writes a set of them."""
    return "FormSet{%s}" % ", ".join("FormId::k" + name for name in sorted(names))


def table_source(parts):
    out = [
        "// Generated by kestrow/devices/make_device_table.py from avra 1.4.2, avr-gcc,",
        "// avr-libc and avrdude; do not edit: change the script and run it again.",
        "#include <iterator>",
        "",
        '#include "device.h"',
        "",
        "// clang-format off",
        "namespace {",
        "",
    ]
    for part in parts:
        out.append("constexpr IoDefinition io%s[] = {" % part["name"])
        for entry in part["io"]:
            out.append("    {nullptr, 0}," if entry is None else
                       '    {"%s", 0x%02X},' % entry)
        out.append("};")
    out.append("")
    for name, content in shared_arrays(parts, "dataNames", "data"):
        out.append("constexpr DataDefinition %s[] = {" % name)
        out += ['    {"%s", 0x%04X},' % entry for entry in content]
        out.append("};")
    out.append("")
    for field, prefix in (("vectors", "vectors"), ("fuseNames", "fuses")):
        for name, content in shared_arrays(parts, field, prefix):
            out.append("constexpr const char* %s[] = {" % name)
            out += ["    nullptr," if v is None else '    "%s",' % v for v in content]
            out.append("};")
    out += ["", "}  // namespace", "", "const Part partTable[] = {"]
    for part in parts:
        out.append('    {"%s", "%s", %d, %d, %d, io%s, %s, "%s", %s, %s, 0x%X, %s, %d, %s, "%s", %d, %s, 0x%X, 0x%X, 0x%X, %d, %d, %d},' % (
            part["name"], part["id"], part["flash"], part["eeprom"], part["farBits"],
            part["name"], form_set(part["lacking"]), part["family"],
            "true" if part["avraKnows"] else "false", form_set(part["gnuLacking"]),
            part["sramStart"], part["dataNamesArray"] or "{}", part["vectorWords"],
            part["vectorsArray"] or "{}", part["mmcu"], part["fuseBytes"],
            part["fuseNamesArray"] or "{}", part["flashInData"], part["flashInDataBytes"],
            part["flashInDataFrom"], part["bootSections"], part["smallestBoot"],
            part["sramBytes"]))
    out += ["};", "const std::size_t partCount = std::size(partTable);", "",
            "const FormId probedForms[] = {%s};" % ", ".join("FormId::k" + name
                                                           for name in form_probes.KEYS),
            "const std::size_t probedFormCount = std::size(probedForms);",
            "// clang-format on", ""]
    return "\n".join(out)


def in_parallel(function, items):
    with ThreadPoolExecutor(max_workers=min(32, (os.cpu_count() or 2) * 2)) as pool:
        return dict(zip(items, pool.map(function, items)))


class Sources:
    """Everything the tools say, read once."""

    def __init__(self):
        self.avra, self.gcc, self.headers = avra_devices(), gcc_devices(), libc_headers()
        self.ids, self.files = avrdude_ids(), definition_files()
        self.facts = parts_facts()
        self.parts = sorted((set(self.gcc) & set(self.headers)) | set(self.avra))
        self.libc = in_parallel(lambda lower: LibcPart(self.gcc[lower]["mmcu"]),
                                [p for p in self.parts if p in self.gcc and p in self.headers])
        self.avr8x = [name for name, row in self.facts.items() if row["family"] == AVR8X]
        known = {name.lower() for name in self.avr8x} & set(self.parts)
        if known:
            raise SystemExit("avr-libc or avra knows the AVR8X parts %s" % sorted(known))
        self.registers = facts_tables(REGISTER_FACTS, "register table")
        self.vectors = facts_tables(VECTOR_FACTS, "vector table")
        # What avr-gcc defines for the AVR8X parts it knows and for their architectures.
        self.compiler = in_parallel(LibcPart, sorted(
            {self.gcc[p]["mmcu"] for p in map(str.lower, self.avr8x) if p in self.gcc}
            | set(AVR8X_FAMILIES)))

    def libc_of(self, name):
        return self.libc.get(name.lower())


def describe(lower, sources, notes):
    """A part's facts but the forms it lacks."""
    avra, gcc = sources.avra.get(lower), sources.gcc.get(lower)
    name = avra["name"] if avra else sources.headers[lower][0]
    if lower in sources.headers and sources.headers[lower][0] != name:
        raise SystemExit("avra spells %s, avr-libc %s" % (name, sources.headers[lower][0]))
    sibling = SIBLINGS.get(name, name)
    if sibling != name:
        notes.append("%s takes facts from %s" % (name, sibling))
    part = {"name": name, "avraKnows": avra is not None}
    part["family"] = FAMILY_CORRECTIONS.get(name) or (gcc or sources.gcc[sibling.lower()])["family"]
    # avr-gcc takes an architecture as -mmcu where it does not know the part.
    part["mmcu"] = gcc["mmcu"] if gcc else part["family"]
    flash, eeprom, sram, disagreements = sizes(part, avra, gcc, sources.libc_of(name))
    if disagreements:
        raise SystemExit("%s: the sources disagree: %s" % (name, "; ".join(disagreements)))
    part.update(flash=flash, eeprom=eeprom, sramStart=sram)
    part["ramEnd"] = (avra["ramStart"] + avra["ramSize"] - 1 if avra
                      else sources.libc_of(name).number("RAMEND"))
    part["sramBytes"] = max(part["ramEnd"] + 1 - sram, 0)
    libc = sources.libc_of(name) or sources.libc_of(sibling)
    part["vectorWords"] = 2 if part["family"] in JMP_FAMILIES or is_xmega(part) else 1
    if (libc.number("__AVR_HAVE_JMP_CALL__") == 1) != (part["vectorWords"] == 2):
        raise SystemExit("%s: jmp and call disagree with the architecture" % name)
    part["vectors"] = vector_table(part, libc, notes)
    part["fuseBytes"] = libc.number("FUSE_MEMORY_SIZE") or 0
    # Where the flash appears in the data space, for ld and ldd to read it: all of it
    # (the reduced core's), up to the end of the 64 KiB data space.
    part["flashInData"] = libc.number("__AVR_PM_BASE_ADDRESS__") or 0
    part["flashInDataBytes"] = (min(2 * part["flash"], 0x10000 - part["flashInData"])
                                if part["flashInData"] else 0)
    part["flashInDataFrom"] = 0
    part["fuseNames"] = []  # the listing names them by the family's custom
    part["dataNames"] = data_names(part, libc, notes)
    part["id"] = sources.ids.get(lower) or short_id(name)
    part["io"] = header_io(part, io_names(part, sources.files, sources.libc_of))
    part["farBits"] = far_target_bits(part)
    part["bootSections"], part["smallestBoot"] = boot_sections(part, sources.facts)
    return part


def avr8x_family(flash_bytes, mapped_bytes):
    """avr-gcc's architecture of an AVR8X part, as the releases that know these parts file
    them: avrxmega3 where the whole flash appears in the data space, else avrxmega2 for the
    flash that lpm reaches and avrxmega4 beyond it."""
    if mapped_bytes == flash_bytes:
        return "avrxmega3"
    return "avrxmega2" if flash_bytes <= LPM_REACH else "avrxmega4"


def check_avr8x_family(part, compiler):
    """What avr-gcc defines for the architecture and, where it knows the part, for the part
    must fit: flash in the data space on avrxmega3 alone, elpm beyond lpm's reach, jmp and
    call with two-word vectors."""
    flash_bytes = 2 * part["flash"]
    arch = compiler[part["family"]]
    if ((arch.number("__AVR_PM_BASE_ADDRESS__") is not None)
            != (part["flashInDataBytes"] == flash_bytes)):
        raise SystemExit("%s: avr-gcc's %s and where the flash appears disagree"
                         % (part["name"], part["family"]))
    if (arch.number("__AVR_HAVE_ELPM__") == 1) != (flash_bytes > LPM_REACH):
        raise SystemExit("%s: avr-gcc's %s and elpm disagree" % (part["name"], part["family"]))
    if part["mmcu"] != part["family"]:
        own = compiler[part["mmcu"]]
        if (own.number("__AVR_HAVE_JMP_CALL__") == 1) != (part["vectorWords"] == 2):
            raise SystemExit("%s: jmp and call disagree with the vectors" % part["name"])
        if own.number("__AVR_PM_BASE_ADDRESS__") != part["flashInData"]:
            raise SystemExit("%s: avr-gcc maps the flash elsewhere" % part["name"])


def register_bytes(rows):
    """(name, data address) of every byte of a register table, in its order: a 16-bit
    register's bytes as NAMEL and NAMEH, a 32-bit one's as NAME0 to NAME3, as avr-libc
    names them."""
    found = []
    for row in rows:
        name, address, size = row["name"], int(row["data address"], 16), int(row["bytes"])
        suffixes = {1: [""], 2: ["L", "H"], 4: ["0", "1", "2", "3"]}.get(size)
        if suffixes is None:
            raise SystemExit("%s: a register of %d bytes" % (name, size))
        found += [(name + suffix, address + i) for i, suffix in enumerate(suffixes)]
    return found


def vector_names(rows, count):
    """The vectors by number: where a vector has several names, the first, as avr-libc's
    headers give them first; an unused one has none."""
    names = [row["names"].split("/")[0] for row in rows]
    if [int(row["index"]) for row in rows] != list(range(count)):
        raise SystemExit("vector table %s has not the %d vectors of its parts"
                         % (rows[0]["vector table"], count))
    return [None if n == "UNUSED" else n for n in names]


def fuse_names(entry, count):
    """avrdude's name of each fuse byte: the first name it gives memory fuseN, None where it
    gives none."""
    names = [None] * count
    for name, memory in entry["memories"].items():
        m = re.fullmatch(r"fuse(\d+)", memory.get("alias", ""))
        if m and int(m.group(1)) < count and names[int(m.group(1))] is None:
            names[int(m.group(1))] = name
    return names if any(names) else []


def avr8x_row(name, facts, notes):
    """The part's row of the parts facts file, what it lacks taken from its sibling."""
    row = facts[name]
    if name in AVR8X_SIBLINGS:
        sibling, columns = AVR8X_SIBLINGS[name]
        notes.append("%s takes its %s from %s" % (name, ", ".join(columns), sibling))
        row = dict(row, **{c: facts[sibling][c] for c in columns})
    return dict(row, **AVR8X_CORRECTIONS.get(name, {}))


def avr8x_memories(part, row, avrdude, mapped_at):
    """Flash, EEPROM and SRAM, and where the flash appears in the data space; the sizes
    checked against avrdude's, where it lists the part."""
    flash_bytes = int(row["flash bytes"])
    part.update(flash=flash_bytes // 2, eeprom=int(row["EEPROM bytes"]),
                sramStart=int(row["SRAM start"]), sramBytes=int(row["SRAM bytes"]))
    memories = avrdude["memories"] if avrdude else {}
    for memory, size in (("flash", flash_bytes), ("eeprom", part["eeprom"])):
        if memory in memories and memories[memory]["size"] != size:
            raise SystemExit("%s: avrdude's %s has %d bytes, the facts %d"
                             % (part["name"], memory, memories[memory]["size"], size))
    # On the parts whose programming interface sees the data space, avrdude reaches the
    # flash at its data address.
    offset = memories.get("flash", {}).get("offset", mapped_at)
    if offset < 0x10000 and offset != mapped_at:
        raise SystemExit("%s: avrdude's flash at %#x, the datasheet's at %#x"
                         % (part["name"], offset, mapped_at))
    # The window of the AVR Dx/Ex shows the last 32 KiB after reset (the reset value of
    # FLMAP in NVMCTRL.CTRLB selects the last section); the others show all their flash.
    part["flashInData"] = mapped_at
    part["flashInDataBytes"] = min(flash_bytes, 0x10000 - mapped_at)
    part["flashInDataFrom"] = flash_bytes - part["flashInDataBytes"]


def describe_avr8x(name, sources, notes):
    """An AVR8X part's facts but the forms it lacks."""
    row = avr8x_row(name, sources.facts, notes)
    lower = name.lower()
    _, series, mapped_at = next(s for s in AVR8X_SERIES if re.match(s[0], name))
    avrdude = avrdude_parts().get(lower)
    if not avrdude:
        notes.append("%s: avrdude 7.1 does not list it; fuse names of %s" % (name, series))
    part = {"name": name, "avraKnows": False}
    avr8x_memories(part, row, avrdude, mapped_at)
    part["family"] = avr8x_family(2 * part["flash"], part["flashInDataBytes"])
    gcc = sources.gcc.get(lower)
    part["mmcu"] = gcc["mmcu"] if gcc else part["family"]
    if gcc and (gcc["family"], gcc["dataStart"]) != (part["family"], part["sramStart"]):
        raise SystemExit("%s: avr-gcc's %s with data at %#x, the facts' %s with SRAM at %#x"
                         % (name, gcc["family"], gcc["dataStart"], part["family"],
                            part["sramStart"]))
    # Parts of more than 8 KiB have jmp and call, and vectors of two words.
    part["vectorWords"] = 2 if part["flash"] > 0x1000 else 1
    check_avr8x_family(part, sources.compiler)
    part["vectors"] = vector_names(sources.vectors[row["vector table"]], int(row["vectors"]))
    part["fuseBytes"] = int(row["fuse bytes"])
    part["fuseNames"] = fuse_names(avrdude or avrdude_entry(series), part["fuseBytes"])
    # The registers below 0x40 are the I/O space; the rest up to SRAM are data names.
    registers = register_bytes(sources.registers[row["register table"]])
    part["io"] = header_io(part, io_by_address(part, CORE_REGISTERS + registers))
    by_address = {}
    for n, a in registers:
        if io_end(part) <= a < part["sramStart"]:
            by_address.setdefault(a, n)
    part["dataNames"] = usable_data_names(part, by_address, notes)
    part["id"] = sources.ids.get(lower) or short_id(name)
    part["farBits"] = far_target_bits(part)
    part["bootSections"], part["smallestBoot"] = boot_sections(part, sources.facts)
    part["coreLacks"] = AVRXT_LACKS
    return part


def probe_forms(parts):
    """Each part's lacking forms: avra's for the parts it knows, avr-as's for every part.
    avr-gcc hands avr-as only the architecture and a few options, so the parts whose
    assembler options agree share one probe."""
    mmcus = sorted({part["mmcu"] for part in parts})
    options = in_parallel(form_probes.gnu_assembler_line, mmcus)
    first = {}
    for mmcu in mmcus:
        first.setdefault(options[mmcu], mmcu)
    probed = in_parallel(form_probes.probe_gnu, sorted(set(first.values())))
    gnu = {mmcu: probed[first[options[mmcu]]] for mmcu in mmcus}
    avra = in_parallel(form_probes.probe_avra, [p["name"] for p in parts if p["avraKnows"]])
    mmcu_of = {part["name"]: part["mmcu"] for part in parts}
    avra_reference, gnu_reference = form_probes.references(
        avra, {name: gnu[mmcu_of[name]] for name in form_probes.REFERENCE_PARTS})
    for part in parts:
        part["gnuLacking"] = (form_probes.lacking(gnu[part["mmcu"]], gnu_reference)
                              | part.get("coreLacks", set()))
        part["lacking"] = (form_probes.lacking(avra[part["name"]], avra_reference)
                           if part["avraKnows"] else part["gnuLacking"])


def build_table(notes):
    unlisted = {line.split()[0] for line in form_probes.SAMPLES.values()} - MNEMONICS
    if unlisted:
        raise SystemExit("the mnemonics %s are missing from MNEMONICS" % sorted(unlisted))
    sources = Sources()
    parts = [describe(lower, sources, notes) for lower in sources.parts]
    parts += [describe_avr8x(name, sources, notes) for name in sources.avr8x]
    probe_forms(parts)
    check_names(parts)
    return table_source(sorted(parts, key=sort_key))


def main():
    notes = []  # what a reader of the sources should know; --notes prints them
    try:
        text = build_table(notes)
    except Missing as why:
        print("make_device_table.py: %s" % why, file=sys.stderr)
        sys.exit(1 if os.environ.get("CI") == "true" else 77)
    if "--notes" in sys.argv[1:]:
        print("\n".join(notes))
    if "--check" in sys.argv[1:]:
        with open(TABLE) as f:
            if f.read() != text:
                print("make_device_table.py: %s differs from what the tools give; run the script"
                      % TABLE, file=sys.stderr)
                sys.exit(1)
        return
    with open(TABLE, "w") as f:
        f.write(text)


if __name__ == "__main__":
    main()
