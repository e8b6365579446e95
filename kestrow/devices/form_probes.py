"""Which instruction forms a part has, as each assembler sees it: one sample line of every
form is assembled for the part, and a form the assembler refuses, or assembles to words
other than the form's reference words, is lacking.

The reference words of a form come from a reference part that has the form, and from two
sources that must agree, so that no part is judged by its own words alone: avra's and
avr-as's words for the ATmega2560 (the ATtiny10 for the reduced core's one-word lds and
sts), and, for the XMEGA forms that avra has on no part, avr-as's words for the
ATxmega128A4U and the encoding written out below.
"""

import os
import re
import tempfile

from tool_definitions import run

# One sample line for every form kestrow decodes, keyed by the form's name (its FormId
# without the k, in kestrow/decoders/form_table.h). "@" stands for the line's own label, so
# that every destination is in range.
SAMPLES = {
    "Nop": "nop", "Break": "break", "Sleep": "sleep", "Wdr": "wdr",
    "Sec": "sec", "Sez": "sez", "Sen": "sen", "Sev": "sev",
    "Ses": "ses", "Seh": "seh", "Set": "set", "Sei": "sei",
    "Clc": "clc", "Clz": "clz", "Cln": "cln", "Clv": "clv",
    "Cls": "cls", "Clh": "clh", "Clt": "clt", "Cli": "cli",
    "Ijmp": "ijmp", "Icall": "icall", "Eijmp": "eijmp", "Eicall": "eicall",
    "Ret": "ret", "Reti": "reti", "Spm": "spm", "SpmZPlus": "spm Z+",
    "Lpm": "lpm", "LpmZ": "lpm r17, Z", "LpmZPlus": "lpm r17, Z+",
    "Elpm": "elpm", "ElpmZ": "elpm r17, Z", "ElpmZPlus": "elpm r17, Z+",
    "Des": "des 0x05",
    "Xch": "xch Z, r17", "Las": "las Z, r17",
    "Lac": "lac Z, r17", "Lat": "lat Z, r17",
    "Brlo": "brlo @", "Breq": "breq @", "Brmi": "brmi @",
    "Brvs": "brvs @", "Brlt": "brlt @", "Brhs": "brhs @",
    "Brts": "brts @", "Brie": "brie @", "Brsh": "brsh @",
    "Brne": "brne @", "Brpl": "brpl @", "Brvc": "brvc @",
    "Brge": "brge @", "Brhc": "brhc @", "Brtc": "brtc @",
    "Brid": "brid @", "Rjmp": "rjmp @", "Rcall": "rcall @",
    "Jmp": "jmp @", "Call": "call @",
    "Sbrc": "sbrc r17, 5", "Sbrs": "sbrs r17, 5",
    "Bld": "bld r17, 5", "Bst": "bst r17, 5",
    "Sbic": "sbic 0x15, 5", "Sbis": "sbis 0x15, 5",
    "Sbi": "sbi 0x15, 5", "Cbi": "cbi 0x15, 5",
    "Andi": "andi r17, 0x5A", "Cpi": "cpi r17, 0x5A",
    "Ldi": "ldi r17, 0x5A", "Ori": "ori r17, 0x5A",
    "Sbci": "sbci r17, 0x5A", "Subi": "subi r17, 0x5A",
    "Ser": "ser r17",
    "Adiw": "adiw r26, 0x2A", "Sbiw": "sbiw r26, 0x2A",
    "Movw": "movw r19:r18, r21:r20",
    "Mul": "mul r17, r19", "Muls": "muls r17, r19",
    "Mulsu": "mulsu r17, r19", "Fmul": "fmul r17, r19",
    "Fmuls": "fmuls r17, r19", "Fmulsu": "fmulsu r17, r19",
    "Adc": "adc r17, r19", "Add": "add r17, r19",
    "And": "and r17, r19", "Cp": "cp r17, r19",
    "Cpc": "cpc r17, r19", "Cpse": "cpse r17, r19",
    "Eor": "eor r17, r19", "Mov": "mov r17, r19",
    "Or": "or r17, r19", "Sbc": "sbc r17, r19",
    "Sub": "sub r17, r19",
    "Lsl": "lsl r17", "Rol": "rol r17", "Tst": "tst r17", "Clr": "clr r17",
    "Com": "com r17", "Neg": "neg r17", "Swap": "swap r17",
    "Inc": "inc r17", "Asr": "asr r17", "Lsr": "lsr r17",
    "Ror": "ror r17", "Dec": "dec r17",
    "LdX": "ld r17, X", "LdXPlus": "ld r17, X+", "LdMinusX": "ld r17, -X",
    "LdY": "ld r17, Y", "LdYPlus": "ld r17, Y+", "LdMinusY": "ld r17, -Y",
    "LdZ": "ld r17, Z", "LdZPlus": "ld r17, Z+", "LdMinusZ": "ld r17, -Z",
    "StX": "st X, r17", "StXPlus": "st X+, r17", "StMinusX": "st -X, r17",
    "StY": "st Y, r17", "StYPlus": "st Y+, r17", "StMinusY": "st -Y, r17",
    "StZ": "st Z, r17", "StZPlus": "st Z+, r17", "StMinusZ": "st -Z, r17",
    "LddY": "ldd r17, Y+37", "LddZ": "ldd r17, Z+37",
    "StdY": "std Y+37, r17", "StdZ": "std Z+37, r17",
    "Lds": "lds r17, 0x0123", "Sts": "sts 0x0123, r17",
    # The reduced core's one-word forms reach data 0x40 to 0xBF only.
    "LdsReduced": "lds r17, 0x5A", "StsReduced": "sts 0x5A, r17",
    "In": "in r17, 0x2B", "Out": "out 0x2B, r17",
    "Push": "push r17", "Pop": "pop r17",
}
KEYS = sorted(SAMPLES)

# avr-as names a register pair by its low register.
GNU_SPELLING = {"Movw": "movw r18, r20"}

XMEGA_FORMS = ["Des", "Xch", "Las", "Lac", "Lat", "SpmZPlus"]
ONE_WORD_FORMS = ["LdsReduced", "StsReduced"]
REFERENCE_PART = "ATmega2560"  # every form but those below
XMEGA_REFERENCE = "ATxmega128A4U"  # an XMEGA with the read-modify-write forms
REDUCED_CORE_REFERENCE = "ATtiny10"
# The XMEGA forms' words, from the instruction set: des K is 1001 0100 KKKK 1011; xch,
# las, lac and lat Z, Rd are 1001 001d dddd 01xx; spm Z+ is 1001 0101 1111 1000.
WRITTEN_ENCODINGS = {
    "Des": 0x940B | 0x05 << 4,
    "Xch": 0x9204 | 17 << 4, "Las": 0x9205 | 17 << 4,
    "Lac": 0x9206 | 17 << 4, "Lat": 0x9207 | 17 << 4,
    "SpmZPlus": 0x95F8,
}


REFERENCE_PARTS = [REFERENCE_PART, XMEGA_REFERENCE, REDUCED_CORE_REFERENCE]


def reference_part(key):
    if key in XMEGA_FORMS:
        return XMEGA_REFERENCE
    if key in ONE_WORD_FORMS:
        return REDUCED_CORE_REFERENCE
    return REFERENCE_PART


# Each sample in a slot of its own two words, so that a form that assembles to another size
# cannot move the others. A refused line is dropped and its slot stays empty; a slot's
# words are None where nothing was written. A probe holds no more slots than the smallest
# flash (256 words) takes.
SLOTS_PER_PROBE = 64

def avra_source(device, lines):
    # Line 1 names the device; line 2i + 2 places slot i, line 2i + 3 is its sample.
    source = [".device %s" % device]
    for i, line in enumerate(lines):
        source += [".org %d" % (2 * i), line]
    return source


def gnu_source(lines):
    # avr-as counts .org in bytes; line 2i + 1 places slot i, line 2i + 2 is its sample.
    source = []
    for i, line in enumerate(lines):
        source += [".org %d" % (4 * i), line]
    return source


def sample_lines(keys, spelling):
    return ["s%d: %s" % (i, spelling.get(key, SAMPLES[key]).replace("@", "s%d" % i))
            for i, key in enumerate(keys)]


def slot_words(words_by_address, count):
    return [(words_by_address.get(2 * i), words_by_address.get(2 * i + 1))
            for i in range(count)]


def sample_indices(line_numbers, first):
    """The slots of the sample lines among the numbers of refused lines, where slot i's
    sample is line first + 2i."""
    slots = set()
    for n in map(int, line_numbers):
        if n < first or (n - first) % 2:
            raise SystemExit("the assembler refused line %d of the probe, which is no sample" % n)
        slots.add((n - first) // 2)
    return slots


def assemble_avra(device, lines):
    """The words avra wrote by word address (None when it failed), and the indices of the
    sample lines it refused."""
    with tempfile.TemporaryDirectory() as scratch:
        path = os.path.join(scratch, "probe.asm")
        with open(path, "w") as f:
            f.write("".join(line + "\n" for line in avra_source(device, lines)))
        result = run(["avra", "-o", path + ".out.hex", path], cwd=scratch)
        refused = sample_indices(re.findall(r"probe\.asm\((\d+)\) : Error",
                                            result.stdout + result.stderr), 3)
        if result.returncode != 0:
            return None, refused, False, result.stdout + result.stderr
        words = {}
        with open(path + ".out.hex") as f:
            for record in f:
                count, address, kind = int(record[1:3], 16), int(record[3:7], 16), record[7:9]
                if kind == "00":
                    data = bytes.fromhex(record[9:9 + 2 * count])
                    for i in range(0, count, 2):
                        words[(address + i) // 2] = data[i] | data[i + 1] << 8
        return words, refused, False, ""


def assemble_gnu(mmcu, lines):
    """As assemble_avra, for avr-gcc -mmcu=PART; the last value tells that the assembler
    crashed (it does on some lines for some parts) before it was through."""
    with tempfile.TemporaryDirectory() as scratch:
        path = os.path.join(scratch, "probe.s")
        with open(path, "w") as f:
            f.write("".join(line + "\n" for line in gnu_source(lines)))
        # Linked, so that the relative destinations are resolved as they are in avra's words.
        result = run(["avr-gcc", "-mmcu=" + mmcu, "-nostdlib", path, "-o", path + ".elf"],
                     cwd=scratch)
        refused = sample_indices(re.findall(r"probe\.s:(\d+): Error", result.stderr), 2)
        if result.returncode != 0:
            return None, refused, "internal compiler error" in result.stderr, result.stderr
        image = path + ".bin"
        copied = run(["avr-objcopy", "-O", "binary", "-j", ".text", path + ".elf", image])
        if copied.returncode != 0:
            raise SystemExit("avr-objcopy failed for %s:\n%s" % (mmcu, copied.stderr))
        with open(image, "rb") as f:
            data = f.read()
        # avr-as fills the gaps with zeros, up to the last word it wrote.
        data += bytes(max(0, 4 * len(lines) - len(data)))
        return {i // 2: data[i] | data[i + 1] << 8 for i in range(0, len(data), 2)}, refused, \
            False, ""


def probe(assemble, target, spelling):
    """The words of every form's sample by key for the part; None for a refused sample."""
    words = {}
    for start in range(0, len(KEYS), SLOTS_PER_PROBE):
        keys = KEYS[start:start + SLOTS_PER_PROBE]
        words.update(probe_slots(assemble, target, keys, spelling))
    return words


def probe_slots(assemble, target, keys, spelling):
    lines = sample_lines(keys, spelling)
    refused = set()
    while True:
        words, named, crashed, messages = assemble(target, lines)
        refused |= named
        if words is not None:
            break
        for n in named:
            lines[n] = ";"
        if crashed:
            # The lines before the one it crashed on went through: find the shortest
            # run of slots that still crashes it.
            low, high = 0, len(lines)
            while high - low > 1:
                middle = (low + high) // 2
                if assemble(target, lines[:middle])[2]:
                    high = middle
                else:
                    low = middle
            refused.add(high - 1)
            lines[high - 1] = ";"
        elif not named:
            raise SystemExit("the assembler failed on the probe for %s without naming a line:\n%s"
                             % (target, messages))
    slots = slot_words(words, len(keys))
    return {key: None if i in refused else slots[i] for i, key in enumerate(keys)}


def probe_avra(device):
    return probe(assemble_avra, device, {})


def probe_gnu(mmcu):
    return probe(assemble_gnu, mmcu, GNU_SPELLING)


def gnu_assembler_line(mmcu):
    """The options avr-gcc gives the assembler for the part: parts that share them
    assemble alike."""
    result = run(["avr-gcc", "-mmcu=" + mmcu, "-###", "-nostdlib", "-x", "assembler", "-c",
                  os.devnull, "-o", "probe.o"])
    for line in result.stderr.splitlines():
        words = line.split()
        if words and words[0].endswith("/as"):
            return tuple(w for w in words[1:] if w not in ("-o", "probe.o", os.devnull))
    raise SystemExit("avr-gcc names no assembler for %s:\n%s" % (mmcu, result.stderr))


def same(a, b):
    # The assemblers fill the gap after a one-word instruction differently.
    return a is not None and b is not None and [w or 0 for w in a] == [w or 0 for w in b]


def references(avra_words, gnu_words):
    """The reference words of every form for each assembler, from the words each gave for
    the reference parts (by part name), checked against the other source."""
    avra_reference, gnu_reference = {}, {}
    for key in KEYS:
        part = reference_part(key)
        gnu = gnu_words[part][key]
        avra = avra_words.get(part, {}).get(key)
        if key in WRITTEN_ENCODINGS:
            written = (WRITTEN_ENCODINGS[key], None)
            if not same(gnu, written):
                raise SystemExit("avr-as gives %s for '%s' on %s, not the instruction set's %s"
                                 % (gnu, key, part, written))
            avra = written
        elif not same(gnu, avra):
            raise SystemExit("avra and avr-as disagree on '%s' for %s: %s and %s"
                             % (key, part, avra, gnu))
        avra_reference[key], gnu_reference[key] = avra, gnu
    return avra_reference, gnu_reference


def lacking(words, reference):
    """The forms whose sample was refused or gave other words than the reference's."""
    return {key for key in KEYS if words[key] is None or words[key] != reference[key]}
