#!/usr/bin/env python3
"""Writes kestrow/analysis/code_model_table.h, the model of real AVR code that the
readable listing weighs unreached words with.

The model is two tables of scores, in quarter bits: how much likelier a kind of
instruction is after the kind before it in real code than in bytes that are not
code, and how much likelier its first register is. Real code is every function of
the installed avr-libc and libgcc archives, each architecture's (avr-objdump -d);
bytes that are not code are the 65 536 words, each decoded once (avr-objdump -D of
them all). A kind is one instruction form, or a group of forms that real code uses
alike (the flag instructions, the rare branches, the system instructions).

    make_code_model.py            rewrites the table
    make_code_model.py --check    exits 1 when the committed table differs
Exits 77 (a skipped test) when binutils-avr, avr-libc or avr-gcc's libgcc is missing,
unless CI=true.
"""

import glob
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
from collections import Counter

HERE = os.path.dirname(os.path.abspath(__file__))
TABLE = os.path.join(HERE, "code_model_table.h")
FORM_TABLE = os.path.join(HERE, "..", "decoders", "form_table.h")

# Forms that real code uses alike share a kind.
GROUPS = {
    "Flag": "Sec Clc Sen Cln Sez Clz Sei Cli Ses Cls Sev Clv Set Clt Seh Clh",
    "RareBranch": "Brge Brlt Brmi Brpl Brhc Brhs Brid Brie Brtc Brts Brvc Brvs",
    "System": "Break Sleep Wdr Spm SpmZPlus Des Xch Las Lac Lat",
    "RareMultiply": "Muls Mulsu Fmul Fmuls Fmulsu",
    "Lds": "Lds LdsReduced",
    "Sts": "Sts StsReduced",
}
# Real code's share, mixed with the share in words that are not code: no kind
# of instruction is ever impossible in code.
FLOOR = 0.1
SCALE = 4  # quarter bits

# avr-objdump's names for the forms kestrow names otherwise.
RENAMED = {"brcs": "Brlo", "brcc": "Brsh"}
# The forms whose register operands are one register twice: kestrow's alias.
SAME_REGISTER = {"add": "Lsl", "adc": "Rol", "and": "Tst", "eor": "Clr"}
POINTER = {"X": "X", "X+": "XPlus", "-X": "MinusX", "Y": "Y", "Y+": "YPlus", "-Y": "MinusY",
           "Z": "Z", "Z+": "ZPlus", "-Z": "MinusZ"}

LINE = re.compile(r"^\s+([0-9a-f]+):\t((?:[0-9a-f]{2} )+)\s*\t(\S+)\s*([^;]*)")
FUNCTION = re.compile(r"^[0-9a-f]+ <.*>:$")


class Missing(Exception):
    pass


def form_names():
    """The FormId names in their order, from the X-macro lists."""
    with open(FORM_TABLE) as f:
        text = f.read()
    names = []
    for macro in ("KESTROW_REGISTRY_FORMS", "KESTROW_OPTIONAL_FORMS"):
        body = text.split("#define " + macro + "(X)")[1].split("\n\n")[0]
        body = re.sub(r"/\*.*?\*/", "", body)
        names += re.findall(r"X\((\w+)\)", body)
    return names


def form_of(mnemonic, operands, length):
    """The kestrow form of one line of avr-objdump, by its name."""
    args = [a.strip() for a in operands.split(",")] if operands.strip() else []
    if mnemonic in (".word", ".byte"):
        return "Unknown"
    if mnemonic in RENAMED:
        return RENAMED[mnemonic]
    if mnemonic in SAME_REGISTER and len(args) == 2 and args[0] == args[1]:
        return SAME_REGISTER[mnemonic]
    if mnemonic == "ldi" and int(args[1], 0) == 0xFF:
        return "Ser"
    if mnemonic in ("ld", "st"):
        pointer = args[1] if mnemonic == "ld" else args[0]
        return mnemonic.capitalize() + POINTER[pointer]
    if mnemonic in ("ldd", "std"):
        pointer = args[1] if mnemonic == "ldd" else args[0]
        return mnemonic.capitalize() + pointer[0]
    if mnemonic in ("lpm", "elpm"):
        suffix = "" if not args else "ZPlus" if args[1].endswith("+") else "Z"
        return mnemonic.capitalize() + suffix
    if mnemonic == "spm" and args:
        return "SpmZPlus"
    if mnemonic in ("lds", "sts") and length == 2:
        return mnemonic.capitalize() + "Reduced"
    return mnemonic.capitalize()


def register_of(operands):
    """The first register the line names, 0 without one: what kestrow keeps as Rd."""
    found = re.search(r"\br(\d+)\b", operands)
    return int(found.group(1)) if found else 0


def run(command):
    try:
        return subprocess.run(command, capture_output=True, text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError) as why:
        raise Missing("%s failed: %s" % (command[0], why))


def functions(listing):
    """The lines of each function of an avr-objdump listing: (form, register) pairs."""
    result, current = [], []
    for text in listing.splitlines():
        if FUNCTION.match(text):
            if current:
                result.append(current)
            current = []
            continue
        m = LINE.match(text)
        if m:
            length = len(m.group(2).split()) // 2
            current.append((form_of(m.group(3), m.group(4), length), register_of(m.group(4))))
    if current:
        result.append(current)
    return result


def archives():
    libc = sorted(glob.glob("/usr/lib/avr/lib/**/*.a", recursive=True))
    gcc = run(["avr-gcc", "-print-libgcc-file-name"]).strip()
    libgcc = sorted(glob.glob(os.path.join(os.path.dirname(gcc), "**", "libgcc.a"),
                              recursive=True))
    if not libc or not libgcc:
        raise Missing("avr-libc's or libgcc's archives are missing")
    return libc + libgcc


def every_word():
    """Each of the 65 536 words decoded once, with a zero second word."""
    with tempfile.TemporaryDirectory() as room:
        path = os.path.join(room, "words.bin")
        with open(path, "wb") as f:
            f.write(b"".join(bytes([w & 0xFF, w >> 8, 0, 0]) for w in range(0x10000)))
        listing = run(["avr-objdump", "-D", "-b", "binary", "-m", "avr:6", path])
    lines = []
    for text in listing.splitlines():
        m = LINE.match(text)
        if m and int(m.group(1), 16) % 4 == 0:
            length = len(m.group(2).split()) // 2
            lines.append((form_of(m.group(3), m.group(4), length), register_of(m.group(4))))
    if len(lines) != 0x10000:
        raise Missing("avr-objdump decoded %d of the 65536 words" % len(lines))
    return lines


def kinds(names):
    """The kind of each form, and the kinds' names in order."""
    group_of = {form: group for group, forms in GROUPS.items() for form in forms.split()}
    kind_names, kind_of = [], {}
    for name in names:
        kind = group_of.get(name, name)
        if kind not in kind_names:
            kind_names.append(kind)
        kind_of[name] = kind_names.index(kind)
    return kind_of, kind_names


def quarter_bits(p, q):
    return max(-127, min(127, round(SCALE * math.log2(p / q))))


def build_table():
    for tool in ("avr-objdump", "avr-gcc"):
        if not shutil.which(tool):
            raise Missing(tool + " is missing")
    names = form_names()
    kind_of, kind_names = kinds(names)
    count = len(kind_names)
    start = count  # the row of a run's first line
    code = [f for archive in archives() for f in functions(run(["avr-objdump", "-d", archive]))]
    words = every_word()
    for form, _ in [line for f in code for line in f] + words:
        if form not in kind_of:
            raise Missing("avr-objdump shows a form kestrow does not have: " + form)

    data, data_register = Counter(), Counter()
    for form, register in words:
        data[kind_of[form]] += 1
        data_register[kind_of[form], register] += 1
    single, pairs, before, code_register = Counter(), Counter(), Counter(), Counter()
    for function in code:
        previous = start
        for form, register in function:
            kind = kind_of[form]
            single[kind] += 1
            pairs[previous, kind] += 1
            before[previous] += 1
            code_register[kind, register] += 1
            previous = kind
    total, lines = sum(data.values()), sum(single.values())

    def p_data(kind):
        return (data[kind] + 0.5) / (total + 0.5 * count)

    def p_code(previous, kind):
        alone = (single[kind] + 0.1) / (lines + 0.1 * count)
        after = pairs[previous, kind] / before[previous] if before[previous] else alone
        return (1 - FLOOR) * (0.7 * after + 0.3 * alone) + FLOOR * p_data(kind)

    def p_register(counts, kinds_seen, kind, register):
        return (counts[kind, register] + 1) / (kinds_seen[kind] + 33)

    follows = [[quarter_bits(p_code(previous, kind), p_data(kind)) for kind in range(count)]
               for previous in range(count + 1)]
    registers = []
    for kind in range(count):
        row = []
        for register in range(32):
            in_data = p_register(data_register, data, kind, register)
            in_code = p_register(code_register, single, kind, register)
            row.append(quarter_bits((1 - FLOOR) * in_code + FLOOR * in_data, in_data))
        registers.append(row)
    return source(names, kind_of, kind_names, follows, registers, len(code), lines)


def rows(table, width):
    text = []
    for row in table:
        cells = ["%d," % v for v in row]
        lines = [" ".join(cells[i:i + width]) for i in range(0, len(cells), width)]
        text.append("    {" + "\n     ".join(lines) + "},")
    return "\n".join(text)


def source(names, kind_of, kind_names, follows, registers, functions_seen, lines):
    count = len(kind_names)
    out = [
        "// Generated by kestrow/analysis/make_code_model.py from the code of avr-libc and",
        "// libgcc (%d functions, %d instructions); do not edit: change the script and"
        % (functions_seen, lines),
        "// run it again.",
        "#pragma once",
        "",
        "#include <array>",
        "#include <cstdint>",
        "",
        '#include "form_table.h"',
        "",
        "// clang-format off",
        "// The kind of each form, by FormId.",
        "inline constexpr std::array<std::uint8_t, formCount> codeModelKind = {",
    ]
    for i in range(0, len(names), 8):
        out.append("    " + " ".join("%d," % kind_of[n] for n in names[i:i + 8]) +
                   "  // " + " ".join(names[i:i + 8]))
    out += [
        "};",
        "",
        "// " + ", ".join("%d %s" % (i, k) for i, k in enumerate(kind_names)) + ".",
        "inline constexpr std::size_t codeModelKinds = %d;" % count,
        "",
        "// The score of a kind (column) after a kind (row; the last row: a run's first line).",
        "inline constexpr std::int8_t codeModelFollows[codeModelKinds + 1][codeModelKinds] = {",
        rows(follows, 20),
        "};",
        "",
        "// The score of a kind's first register (r0 where it has none).",
        "inline constexpr std::int8_t codeModelRegister[codeModelKinds][32] = {",
        rows(registers, 16),
        "};",
        "// clang-format on",
        "",
    ]
    return "\n".join(out)


def main():
    try:
        text = build_table()
    except Missing as why:
        print("make_code_model.py: %s" % why, file=sys.stderr)
        sys.exit(1 if os.environ.get("CI") == "true" else 77)
    if "--check" in sys.argv[1:]:
        with open(TABLE) as f:
            if f.read() != text:
                print("make_code_model.py: %s differs from what the tools give; run the script"
                      % TABLE, file=sys.stderr)
                sys.exit(1)
        return
    with open(TABLE, "w") as f:
        f.write(text)


if __name__ == "__main__":
    main()
