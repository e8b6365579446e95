#!/usr/bin/env python3
"""Writes kestrow/decoders/timing_table.cpp: for every instruction form kestrow decodes
(the FormIds of form_table.h, in their order), the SREG flags it changes and its cycles on
each core, from facts/avr-instruction-facts.tsv (the instruction set manual's tables).

Each form is matched to exactly one row of the facts: the row of the form's mnemonic
whose first word fixes the same bits as the form's ones and zeros (taken from the form's
class in the *_forms.h headers). So add r1, r1 and lsl r1, which share their bits, each
find their own row, and so do ld Rd, X and ld Rd, X+, which share their mnemonic. Rows
that no form takes (brcs and brbs beside brlo, cbr beside andi, bset and bclr beside sec
and clc, the words the cores run without a documented form) are left out. The catch-all
form (kUnknown) is no instruction and has no row. The flags of the shifts and rotates
are corrected where the facts leave out S (FLAG_CORRECTIONS).

How a row's count reads on one core:
  n       that many cycles;
  n/m     n or m: a branch not taken or taken, des after another des or not, the
          reduced core's indirect loads;
  n-m     a skip: n when nothing is skipped, n plus the skipped instruction's words
          when it skips (m is n + 2, a two-word instruction); on a core whose count of a
          skip is n/m (the reduced core, whose instructions are all one word), m is n + 1;
  n+      n, one more on parts with a 22-bit program counter (calls and returns);
  -       the manual gives no count (sleep, break, spm);
  n/a     the core does not have the form.

    make_timing_table.py            rewrites the table
    make_timing_table.py --check    exits 1 when the committed table differs
"""

import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
FACTS = os.path.join(HERE, "facts", "avr-instruction-facts.tsv")
FORM_TABLE = os.path.join(HERE, "form_table.h")
TABLE = os.path.join(HERE, "timing_table.cpp")
FLAGS = "ITHSVNZC"  # SREG bit 7 first
CORES = ["AVRe", "AVRxm", "AVRxt", "AVRrc"]
# Where the facts leave out a flag that the manual's description of the form sets: the
# shifts and rotates set S (N xor V) as add and adc, whose words lsl and rol are, do.
FLAG_CORRECTIONS = {
    ("lsl", "Rd"): "--HSVNZC", ("rol", "Rd"): "--HSVNZC",
    ("lsr", "Rd"): "---SVNZC", ("ror", "Rd"): "---SVNZC", ("asr", "Rd"): "---SVNZC",
}


def fail(why):
    raise SystemExit("make_timing_table.py: " + why)


def form_names():
    """The FormId names in id order: the registry, then the optional forms."""
    with open(FORM_TABLE) as f:
        text = f.read()
    names = []
    for macro in ("KESTROW_REGISTRY_FORMS", "KESTROW_OPTIONAL_FORMS"):
        body = re.search(r"#define %s\(X\)(.*?)(?:#define|// clang-format on)" % macro, text,
                         re.S)
        if not body:
            fail("%s is missing from %s" % (macro, FORM_TABLE))
        names += re.findall(r"\bX\((\w+)\)", body.group(1))
    return names


# class LdXInstruction : public OneRegisterForm<0x900C, 0x6E03, "\tld\t%s, X...
# class SecInstruction : public ExactForm<0x9408, "\tsec...: an exact form fixes every bit.
FORM_CLASS = re.compile(r'class (\w+)Instruction : public \w+<(0x[0-9A-Fa-f]{4})'
                        r'(?:, (0x[0-9A-Fa-f]{4}))?[^"]*"\\t(\w+)')


def form_patterns():
    """Each form's mnemonic and the bits its class fixes, by name."""
    forms = {}
    for name in sorted(os.listdir(HERE)):
        if not name.endswith("_forms.h"):
            continue
        with open(os.path.join(HERE, name)) as f:
            for m in FORM_CLASS.finditer(f.read()):
                ones = int(m.group(2), 16)
                zeros = int(m.group(3), 16) if m.group(3) else ~ones & 0xFFFF
                forms[m.group(1)] = (m.group(4), ones, zeros)
    return forms


def facts_rows():
    rows = []
    with open(FACTS) as f:
        for number, line in enumerate(f, 1):
            if line.startswith("#") or not line.strip():
                continue
            fields = line.rstrip("\n").split("\t")
            if len(fields) != 9:
                fail("%s:%d: %d fields, not 9" % (FACTS, number, len(fields)))
            mnemonic, operands, words, bits, flags = fields[:5]
            first = bits.replace(" ", "")[:16]
            rows.append({
                "line": number, "mnemonic": mnemonic, "operands": operands,
                "ones": int("".join("1" if c == "1" else "0" for c in first), 2),
                "zeros": int("".join("1" if c == "0" else "0" for c in first), 2),
                "equal": "=" in first, "flags": flags, "cycles": fields[5:],
            })
    return rows


def flag_bits(row):
    flags = row["flags"]
    if (row["mnemonic"], row["operands"]) in FLAG_CORRECTIONS:
        corrected = FLAG_CORRECTIONS[(row["mnemonic"], row["operands"])]
        if corrected == flags:
            fail("line %d: the facts now give %s; drop its correction" % (row["line"], flags))
        flags = corrected
    if len(flags) != 8 or any(c not in ("-", FLAGS[i]) for i, c in enumerate(flags)):
        fail("line %d: flags %r are not ITHSVNZC with '-'" % (row["line"], flags))
    return sum(1 << (7 - i) for i, c in enumerate(flags) if c != "-")


def cycles(row, core):
    """The C++ expression of the row's count on one core."""
    text = row["cycles"][core]
    is_skip = any(re.fullmatch(r"\d+-\d+", c) for c in row["cycles"])
    where = "line %d, %s: %r" % (row["line"], CORES[core], text)
    if text == "n/a":
        return "absent"
    if text == "-":
        return "unstated"
    if re.fullmatch(r"\d+", text):
        return "Fixed(%s)" % text
    if m := re.fullmatch(r"(\d+)\+", text):
        return "WidePc(%s)" % m.group(1)
    if m := re.fullmatch(r"(\d+)([-/])(\d+)", text):
        n, mark, m2 = int(m.group(1)), m.group(2), int(m.group(3))
        if not is_skip:
            return "TwoCases(%d, %d)" % (n, m2)
        if m2 != n + (2 if mark == "-" else 1):
            fail("%s: a skip's counts are n-(n+2) or n/(n+1)" % where)
        return "Skip(%d)" % n
    fail("%s: no count kestrow reads" % where)


def matching_row(name, form, rows):
    mnemonic, ones, zeros = form
    found = [r for r in rows
             if r["mnemonic"] == mnemonic and r["ones"] == ones and r["zeros"] == zeros]
    if len(found) != 1:
        fail("form %s (%s, ones 0x%04X, zeros 0x%04X) matches %d rows of the facts%s"
             % (name, mnemonic, ones, zeros, len(found),
                "".join(" (line %d)" % r["line"] for r in found)))
    return found[0]


def table_source():
    rows = facts_rows()
    patterns = form_patterns()
    entries = []
    for name in form_names():
        if name == "Unknown":
            entries.append("    {FormId::kUnknown, 0x0000, 0x0000, false, 0x00, "
                           "{absent, absent, absent, absent}},  // no instruction")
            continue
        if name not in patterns:
            fail("form %s has no class with its bits in %s/*_forms.h" % (name, HERE))
        row = matching_row(name, patterns[name], rows)
        entries.append("    {FormId::k%s, 0x%04X, 0x%04X, %s, 0x%02X, {%s}},  // %s"
                       % (name, row["ones"], row["zeros"], "true" if row["equal"] else "false",
                          flag_bits(row), ", ".join(cycles(row, core) for core in range(4)),
                          (row["mnemonic"] + " " + row["operands"]).strip()))
    return "\n".join([
        "// Generated by kestrow/decoders/make_timing_table.py from facts/avr-instruction-facts.tsv;",
        "// do not edit: change the script or the facts and run it again. Every form in id order:",
        "// its facts row's fixed bits, the SREG flags it changes and its cycles on the classic,",
        "// XMEGA, AVRxt and reduced cores.",
        '#include "timing.h"',
        "",
        "// clang-format off",
        "constexpr std::array<FormTiming, formCount> formTimings = {{",
    ] + entries + [
        "}};",
        "// clang-format on",
        "",
        "static_assert(InIdOrder(formTimings));",
        "",
    ])


def main():
    text = table_source()
    if "--check" in sys.argv[1:]:
        with open(TABLE) as f:
            if f.read() != text:
                print("make_timing_table.py: %s differs from what the facts give; run the script"
                      % TABLE, file=sys.stderr)
                sys.exit(1)
        return
    with open(TABLE, "w") as f:
        f.write(text)


if __name__ == "__main__":
    main()
