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
    "ret": "ret", "reti": "reti", "spm": "spm", "spm Z+": "spm Z+",
    "lpm": "lpm", "lpm %s, Z": "lpm r17, Z", "lpm %s, Z+": "lpm r17, Z+",
    "elpm": "elpm", "elpm %s, Z": "elpm r17, Z", "elpm %s, Z+": "elpm r17, Z+",
    "des 0x%02X": "des 0x05",
    "xch Z, %s": "xch Z, r17", "las Z, %s": "las Z, r17",
    "lac Z, %s": "lac Z, r17", "lat Z, %s": "lat Z, r17",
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
    "movw %s, %s": "movw r19:r18, r21:r20",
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
    # The reduced core's one-word forms reach data 0x40 to 0xBF only.
    "lds %s, 0x%02X": "lds r17, 0x5A", "sts 0x%02X, %s": "sts 0x5A, r17",
    "in %s, %s": "in r17, 0x2B", "out %s, %s": "out 0x2B, r17",
    "push %s": "push r17", "pop %s": "pop r17",
}
KEYS = sorted(SAMPLES)

# avr-as names a register pair by its low register.
GNU_SPELLING = {"movw %s, %s": "movw r18, r20"}

XMEGA_FORMS = ["des 0x%02X", "xch Z, %s", "las Z, %s", "lac Z, %s", "lat Z, %s", "spm Z+"]
ONE_WORD_FORMS = ["lds %s, 0x%02X", "sts 0x%02X, %s"]
REFERENCE_PART = "ATmega2560"  # every form but those below
XMEGA_REFERENCE = "ATxmega128A4U"  # an XMEGA with the read-modify-write forms
REDUCED_CORE_REFERENCE = "ATtiny10"
# The XMEGA forms' words, from the instruction set: des K is 1001 0100 KKKK 1011; xch,
# las, lac and lat Z, Rd are 1001 001d dddd 01xx; spm Z+ is 1001 0101 1111 1000.
WRITTEN_ENCODINGS = {
    "des 0x%02X": 0x940B | 0x05 << 4,
    "xch Z, %s": 0x9204 | 17 << 4, "las Z, %s": 0x9205 | 17 << 4,
    "lac Z, %s": 0x9206 | 17 << 4, "lat Z, %s": 0x9207 | 17 << 4,
    "spm Z+": 0x95F8,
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
