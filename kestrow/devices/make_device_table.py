#!/usr/bin/env python3
"""Writes kestrow/devices/device_table.cpp, the table of the parts kestrow lists for.

The facts come from the tools Debian packages for AVR work, never from memory:
  - the parts, their flash and EEPROM sizes: `avra --devices` (avra 1.4.2), every
    part whose flash is at most 32768 words, the size of kestrow's image;
  - which instruction forms a part has: avra itself, which assembles one sample line of
    every form for the part and must give the same words it gives for the ATmega2560;
  - the I/O register names at I/O addresses 0x00 to 0x3F: the part's definition file in
    avra's include folder, or, for the parts that have none there, avr-libc's I/O header.

    make_device_table.py            rewrites the table
    make_device_table.py --check    exits 1 when the committed table differs
Exits 77 (a skipped test) when avra or avr-libc is missing, unless CI=true.
"""

import glob
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TABLE = os.path.join(HERE, "device_table.cpp")
AVRA_INCLUDE = "/usr/share/avra"
AVR_LIBC_IO = "/usr/lib/avr/include/avr"
MAX_FLASH_WORDS = 32768
REFERENCE_PART = "ATmega2560"  # avra knows every form kestrow decodes for it

# Where avra 1.4.2 lists a size that the part's datasheet and avr-libc contradict.
SIZE_CORRECTIONS = {
    "ATmega8515": {"flash": 4096},  # 8 KiB of flash; avra lists 8192 words
    "ATmega644P": {"eeprom": 2048},  # avra lists 2096 bytes
    "ATmega644PA": {"eeprom": 2048},
}

# Parts with neither a definition file nor an avr-libc header: the I/O map of the
# part they were derived from (registers the derived part adds print as $XX).
IO_SIBLINGS = {"ATmega603": "ATmega103", "ATmega328PB": "ATmega328P"}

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

# One sample line for every form kestrow decodes, keyed as the decoders' format strings
# read without their comment (see FormKey in kestrow/decoders/form_facts.h). "@" stands
# for the line's own label, so that every destination is in range.
SAMPLES = {
    "nop": "nop", "break": "break", "sleep": "sleep", "wdr": "wdr",
    "sec": "sec", "sez": "sez", "sen": "sen", "sev": "sev",
    "ses": "ses", "seh": "seh", "set": "set", "sei": "sei",
    "clc": "clc", "clz": "clz", "cln": "cln", "clv": "clv",
    "cls": "cls", "clh": "clh", "clt": "clt", "cli": "cli",
    "ijmp": "ijmp", "icall": "icall", "eijmp": "eijmp", "eicall": "eicall",
    "ret": "ret", "reti": "reti", "spm": "spm",
    "lpm": "lpm", "lpm %s, Z": "lpm r17, Z", "lpm %s, Z+": "lpm r17, Z+",
    "elpm": "elpm", "elpm %s, Z": "elpm r17, Z", "elpm %s, Z+": "elpm r17, Z+",
    "brlo avr%04X": "brlo @", "breq avr%04X": "breq @", "brmi avr%04X": "brmi @",
    "brvs avr%04X": "brvs @", "brlt avr%04X": "brlt @", "brhs avr%04X": "brhs @",
    "brts avr%04X": "brts @", "brie avr%04X": "brie @", "brsh avr%04X": "brsh @",
    "brne avr%04X": "brne @", "brpl avr%04X": "brpl @", "brvc avr%04X": "brvc @",
    "brge avr%04X": "brge @", "brhc avr%04X": "brhc @", "brtc avr%04X": "brtc @",
    "brid avr%04X": "brid @", "rjmp avr%04X": "rjmp @", "rcall avr%04X": "rcall @",
    "jmp avr%04X": "jmp @", "call avr%04X": "call @",
    "sbrc %s, %i": "sbrc r17, 5", "sbrs %s, %i": "sbrs r17, 5",
    "bld %s, %i": "bld r17, 5", "bst %s, %i": "bst r17, 5",
    "sbic %s, %i": "sbic 0x15, 5", "sbis %s, %i": "sbis 0x15, 5",
    "sbi %s, %i": "sbi 0x15, 5", "cbi %s, %i": "cbi 0x15, 5",
    "andi %s, 0x%02X": "andi r17, 0x5A", "cpi %s, 0x%02X": "cpi r17, 0x5A",
    "ldi %s, 0x%02X": "ldi r17, 0x5A", "ori %s, 0x%02X": "ori r17, 0x5A",
    "sbci %s, 0x%02X": "sbci r17, 0x5A", "subi %s, 0x%02X": "subi r17, 0x5A",
    "ser %s": "ser r17",
    "adiw %s, 0x%02X": "adiw r26, 0x2A", "sbiw %s, 0x%02X": "sbiw r26, 0x2A",
    "movw %s:%s, %s:%s": "movw r19:r18, r21:r20",
    "mul %s, %s": "mul r17, r19", "muls %s, %s": "muls r17, r19",
    "mulsu %s, %s": "mulsu r17, r19", "fmul %s, %s": "fmul r17, r19",
    "fmuls %s, %s": "fmuls r17, r19", "fmulsu %s, %s": "fmulsu r17, r19",
    "adc %s, %s": "adc r17, r19", "add %s, %s": "add r17, r19",
    "and %s, %s": "and r17, r19", "cp %s, %s": "cp r17, r19",
    "cpc %s, %s": "cpc r17, r19", "cpse %s, %s": "cpse r17, r19",
    "eor %s, %s": "eor r17, r19", "mov %s, %s": "mov r17, r19",
    "or %s, %s": "or r17, r19", "sbc %s, %s": "sbc r17, r19",
    "sub %s, %s": "sub r17, r19",
    "lsl %s": "lsl r17", "rol %s": "rol r17", "tst %s": "tst r17", "clr %s": "clr r17",
    "com %s": "com r17", "neg %s": "neg r17", "swap %s": "swap r17",
    "inc %s": "inc r17", "asr %s": "asr r17", "lsr %s": "lsr r17",
    "ror %s": "ror r17", "dec %s": "dec r17",
    "ld %s, X": "ld r17, X", "ld %s, X+": "ld r17, X+", "ld %s, -X": "ld r17, -X",
    "ld %s, Y": "ld r17, Y", "ld %s, Y+": "ld r17, Y+", "ld %s, -Y": "ld r17, -Y",
    "ld %s, Z": "ld r17, Z", "ld %s, Z+": "ld r17, Z+", "ld %s, -Z": "ld r17, -Z",
    "st X, %s": "st X, r17", "st X+, %s": "st X+, r17", "st -X, %s": "st -X, r17",
    "st Y, %s": "st Y, r17", "st Y+, %s": "st Y+, r17", "st -Y, %s": "st -Y, r17",
    "st Z, %s": "st Z, r17", "st Z+, %s": "st Z+, r17", "st -Z, %s": "st -Z, r17",
    "ldd %s, Y+%i": "ldd r17, Y+37", "ldd %s, Z+%i": "ldd r17, Z+37",
    "std Y+%i, %s": "std Y+37, r17", "std Z+%i, %s": "std Z+37, r17",
    "lds %s, 0x%04X": "lds r17, 0x0123", "sts 0x%04X, %s": "sts 0x0123, r17",
    "in %s, %s": "in r17, 0x2B", "out %s, %s": "out 0x2B, r17",
    "push %s": "push r17", "pop %s": "pop r17",
}


class Missing(Exception):
    pass


def run_avra(source, device):
    """Assembles the lines for the device: the words avra wrote, by word address, and
    the indices of the lines it refused."""
    with tempfile.TemporaryDirectory() as scratch:
        path = os.path.join(scratch, "probe.asm")
        with open(path, "w") as f:
            f.write(".device %s\n" % device + "".join(line + "\n" for line in source))
        result = subprocess.run(["avra", "-o", path + ".out.hex", path], cwd=scratch,
                                capture_output=True, text=True)
        refused = {int(n) - 2 for n in re.findall(r"probe\.asm\((\d+)\) : Error",
                                                  result.stdout + result.stderr)}
        if result.returncode != 0:
            return None, refused
        words = {}
        with open(path + ".out.hex") as f:
            for record in f:
                count, address, kind = int(record[1:3], 16), int(record[3:7], 16), record[7:9]
                if kind == "00":
                    data = bytes.fromhex(record[9:9 + 2 * count])
                    for i in range(0, count, 2):
                        words[(address + i) // 2] = data[i] | data[i + 1] << 8
        return words, refused


def probe_source(keys):
    # Each sample in a slot of its own two words, so a form that assembles to another
    # size cannot move the others: line 2i places slot i, line 2i + 1 is its sample.
    lines = []
    for i, key in enumerate(keys):
        lines += [".org %d" % (2 * i), "s%d: %s" % (i, SAMPLES[key].replace("@", "s%d" % i))]
    return lines


def lacking_forms(device, reference):
    """The forms whose sample avra refuses for the device or assembles to other words."""
    keys = sorted(SAMPLES)
    source = probe_source(keys)
    lacking = set()
    while True:
        words, refused = run_avra(source, device)
        lacking |= {keys[n // 2] for n in refused if n % 2 == 1}
        if words is not None:
            break
        if not refused:
            raise SystemExit("avra failed on the probe for %s without naming a line" % device)
        for n in refused:
            source[n] = ";"  # drop the line; its slot stays empty
    for i, key in enumerate(keys):
        if key in lacking:
            continue
        if any(words.get(a) != reference.get(a) for a in (2 * i, 2 * i + 1)):
            lacking.add(key)
    return lacking


def avra_devices():
    try:
        text = subprocess.run(["avra", "--devices"], capture_output=True, text=True).stdout
    except FileNotFoundError:
        raise Missing("avra is not installed")
    parts = []
    for line in text.splitlines():
        m = re.match(r"\s*(AT\w+)\s*\|\s*(\d+)\s*\|\s*(0x[0-9a-fA-F]+)\s*\|\s*(\d+)\s*\|\s*(\d+)",
                     line)
        if m and int(m.group(2)) <= MAX_FLASH_WORDS:
            name = m.group(1)
            part = {"name": name, "flash": int(m.group(2)), "eeprom": int(m.group(5)),
                    "ramStart": int(m.group(3), 16),
                    "ramEnd": int(m.group(3), 16) + int(m.group(4)) - 1}
            part.update(SIZE_CORRECTIONS.get(name, {}))
            parts.append(part)
    if not parts:
        raise Missing("avra --devices listed no parts")
    return parts


def definition_files():
    """avra's definition files by the part they name on their .device line."""
    files = {}
    for path in glob.glob(os.path.join(AVRA_INCLUDE, "*.inc")):
        with open(path, errors="replace") as f:
            m = re.search(r"^\.device\s+(\w+)", f.read(), re.M)
        if m:
            files[m.group(1).lower()] = path
    return files


def io_from_definition_file(path):
    # The .equ lines between the I/O register heading and the bit definitions.
    names, inside = [], False
    with open(path, errors="replace") as f:
        for line in f:
            if re.match(r";\s*\*+\s*I/O REGISTER DEFINITIONS", line, re.I):
                inside = True
            elif re.match(r";\s*\*+\s*BIT DEFINITIONS", line, re.I):
                break
            elif inside:
                m = re.match(r"\.equ\s+(\w+)\s*=\s*(0x[0-9a-fA-F]+|\$[0-9a-fA-F]+)", line, re.I)
                if m:
                    names.append((m.group(1), int(m.group(2).replace("$", "0x"), 16)))
    return names


def libc_headers():
    """avr-libc's I/O header by part, as <avr/io.h> chooses it."""
    with open(os.path.join(AVR_LIBC_IO, "io.h")) as f:
        text = f.read()
    headers = {}
    for condition, header in re.findall(r"#\s*(?:el)?if\s+(.*?)\n#\s*include\s*<avr/(io\w+\.h)>",
                                        text):
        for name in re.findall(r"__AVR_(\w+?)__", condition):
            headers.setdefault(name.lower(), header)
    return headers


def io_from_libc_header(header, part):
    names = []
    with open(os.path.join(AVR_LIBC_IO, header), errors="replace") as f:
        text = f.read()
    for included in re.findall(r'#\s*include\s*[<"](?:avr/)?(io\w+\.h)[>"]', text):
        names += io_from_libc_header(included, part)
    names += [(n, int(a, 16)) for n, a in
              re.findall(r"#\s*define\s+(\w+)\s+_SFR_IO8\s*\(\s*(0x[0-9a-f]+)\s*\)", text, re.I)]
    # <avr/common.h> adds the core registers the part headers leave out: SPH only where
    # the stack can pass 0xFF, or on the reduced core (its data space has SRAM from 0x40).
    has_sph = part["ramEnd"] >= 0x100 or part["ramStart"] == 0x40
    core = [("SREG", 0x3F), ("SPL", 0x3D)] + ([("SPH", 0x3E)] if has_sph else [])
    return names + [c for c in core if c[0] not in {n for n, _ in names}]


def io_names(part, files, headers):
    name = IO_SIBLINGS.get(part["name"], part["name"]).lower()
    if name in files:
        found = io_from_definition_file(files[name])
    elif name in headers:
        found = io_from_libc_header(headers[name], part)
    else:
        raise SystemExit("no I/O names for %s" % part["name"])
    # One name per I/O address: the first the source gives.
    by_address = {}
    for n, a in found:
        if a <= 0x3F:
            by_address.setdefault(a, n)
    return by_address


def header_io(part, by_address):
    if part["name"] in HISTORIC_PARTS:
        return HISTORIC_IO
    # Highest address first, the bit-addressable registers 0x00 to 0x1F apart.
    high = [(by_address[a], a) for a in sorted(by_address, reverse=True) if a >= 0x20]
    low = [(by_address[a], a) for a in sorted(by_address, reverse=True) if a < 0x20]
    return high + ([None] if high and low else []) + low


def short_id(name):
    # avrdude's part ids: the name in lower case with the family abbreviated.
    for family, abbreviation in (("ATmega", "m"), ("ATtiny", "t"), ("AT90S", ""), ("AT90C", "c")):
        if name.startswith(family):
            return abbreviation + name[len(family):].lower()
    return name.lower()


FAMILY_ORDER = ["AT90S", "AT90C", "ATtiny", "ATmega"]  # then the others (AT94K)


def sort_key(part):
    m = re.match(r"(AT90[SC]|ATtiny|ATmega|AT\D*)(\d+)(.*)", part["name"])
    family = m.group(1)
    rank = FAMILY_ORDER.index(family) if family in FAMILY_ORDER else len(FAMILY_ORDER)
    return (rank, int(m.group(2)), m.group(3))


def far_target_bits(part):
    if part["name"] in HISTORIC_PARTS:
        return HISTORIC_FAR_TARGET_BITS
    return part["flash"].bit_length() - 1


def table_source(parts):
    out = [
        "// Generated by kestrow/devices/make_device_table.py from avra 1.4.2 and avr-libc;",
        "// do not edit: change the script and run it again.",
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
    out += ["", "}  // namespace", "", "const Part partTable[] = {"]
    for part in parts:
        out.append('    {"%s", "%s", %d, %d, %d, io%s, "%s"},' % (
            part["name"], part["id"], part["flash"], part["eeprom"], part["farBits"],
            part["name"], "|".join(sorted(part["lacking"]))))
    out += ["};", "const std::size_t partCount = std::size(partTable);", "",
            'const char probedForms[] = "%s";' % "|".join(sorted(SAMPLES)),
            "// clang-format on", ""]
    return "\n".join(out)


def build_table():
    parts = avra_devices()
    if not os.path.isdir(AVR_LIBC_IO):
        raise Missing("avr-libc is not installed")
    files, headers = definition_files(), libc_headers()
    reference, refused = run_avra(probe_source(sorted(SAMPLES)), REFERENCE_PART)
    if reference is None:
        raise SystemExit("avra refuses samples for %s: lines %s" % (REFERENCE_PART, refused))
    for part in parts:
        if part["flash"] & (part["flash"] - 1):
            raise SystemExit("%s: flash size %d is no power of two" % (part["name"], part["flash"]))
        part["id"] = short_id(part["name"])
        part["io"] = header_io(part, io_names(part, files, headers))
        part["farBits"] = far_target_bits(part)
        part["lacking"] = lacking_forms(part["name"], reference)
    return table_source(sorted(parts, key=sort_key))


def main():
    try:
        text = build_table()
    except Missing as why:
        print("make_device_table.py: %s" % why, file=sys.stderr)
        sys.exit(1 if os.environ.get("CI") == "true" else 77)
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
