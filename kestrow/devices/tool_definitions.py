"""What the AVR tools Debian packages say of each part, read from the tools themselves:
avra's device list and definition files, avr-gcc's device-specs, avr-libc's I/O headers
(as the preprocessor reads them for the part) and avrdude's configuration."""

import functools
import glob
import os
import re
import subprocess

AVRA_INCLUDE = "/usr/share/avra"
AVR_LIBC_IO = "/usr/lib/avr/include/avr"
AVRDUDE_CONF = "/etc/avrdude.conf"
# The tools' messages are matched by their text.
TOOL_ENVIRONMENT = dict(os.environ, LC_ALL="C")


class Missing(Exception):
    """A tool the table is made from is not installed."""


def run(command, **options):
    try:
        return subprocess.run(command, capture_output=True, text=True, env=TOOL_ENVIRONMENT,
                              **options)
    except FileNotFoundError:
        raise Missing("%s is not installed" % command[0])


def avra_devices():
    """avra's parts by lower-case name: flash words, EEPROM bytes and RAM as it lists them."""
    parts = {}
    for line in run(["avra", "--devices"]).stdout.splitlines():
        m = re.match(r"\s*(AT\w+)\s*\|\s*(\d+)\s*\|\s*(0x[0-9a-fA-F]+)\s*\|\s*(\d+)\s*\|\s*(\d+)",
                     line)
        if m:
            parts[m.group(1).lower()] = {
                "name": m.group(1), "flash": int(m.group(2)), "ramStart": int(m.group(3), 16),
                "ramSize": int(m.group(4)), "eeprom": int(m.group(5))}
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


def gcc_devices():
    """avr-gcc's parts by lower-case name: the name as its device macro spells it, the
    -mmcu name, the architecture, and the data start its linker is given, if any."""
    folder = run(["avr-gcc", "-print-file-name=device-specs"]).stdout.strip()
    parts = {}
    for path in glob.glob(os.path.join(folder, "specs-*")):
        with open(path) as f:
            text = f.read()
        device = re.search(r"-D__AVR_(\w+?)__ -D__AVR_DEVICE_NAME__=(\w+)", text)
        arch = re.search(r"^\*asm_arch:\n\s*-mmcu=(\w+)", text, re.M)
        if not device or not arch:
            continue  # an architecture's own specs
        data = re.search(r"-Tdata\s+(0x[0-9a-fA-F]+)", text)
        parts[device.group(1).lower()] = {
            "name": device.group(1), "mmcu": device.group(2), "family": arch.group(1),
            # The linker's data addresses are offset by 0x800000.
            "dataStart": int(data.group(1), 16) - 0x800000 if data else None}
    if not parts:
        raise Missing("avr-gcc has no device-specs")
    return parts


def libc_headers():
    """avr-libc's I/O header by lower-case part name, as <avr/io.h> chooses it, with the
    part's name as the condition spells it."""
    path = os.path.join(AVR_LIBC_IO, "io.h")
    if not os.path.isfile(path):
        raise Missing("avr-libc is not installed")
    with open(path) as f:
        text = f.read()
    headers = {}
    for condition, header in re.findall(r"#\s*(?:el)?if\s+(.*?)\n#\s*include\s*<avr/(io\w+\.h)>",
                                        text):
        for name in re.findall(r"__AVR_(\w+?)__", condition):
            headers.setdefault(name.lower(), (name, header))
    return headers


@functools.cache
def avrdude_parts():
    """avrdude's parts by the lower-case name its description gives (its family entries
    too, by their descriptions): the id and the memories, those of the parent entry first
    and the part's own merged into them. A memory is a dict of its numbers ("size",
    "offset") and "alias", the memory it is another name for."""
    try:
        with open(AVRDUDE_CONF) as f:
            text = f.read()
    except FileNotFoundError:
        raise Missing("avrdude is not installed")
    parts, by_id = {}, {}
    for entry in re.split(r"\npart\b", text)[1:]:
        entry = entry.split("\n;", 1)[0]  # a part ends with a ';' alone at the line start
        desc = re.search(r'\bdesc\s*=\s*"([^"]*)"', entry)
        part_id = re.search(r'\bid\s*=\s*"([^"]*)"', entry)
        if not desc or not part_id:
            continue
        parent = re.match(r'\s*parent\s+"([^"]+)"', entry)
        memories = {name: dict(memory) for name, memory in
                    (by_id[parent.group(1)]["memories"] if parent else {}).items()}
        for name, body in re.findall(r'\n\s*memory\s+"(\w+)"(.*?)\n\s*;', entry, re.S):
            memory = memories.setdefault(name, {})
            alias = re.search(r'\balias\s+"(\w+)"', body)
            if alias:
                memory["alias"] = alias.group(1)
            for field, value in re.findall(r"\b(size|offset)\s*=\s*(0x[0-9a-fA-F]+|\d+)", body):
                memory[field] = int(value, 0)
        part = {"id": part_id.group(1), "memories": memories}
        by_id.setdefault(part["id"], part)
        parts.setdefault(desc.group(1).lower(), part)
    return parts


def avrdude_ids():
    """avrdude's part ids by the lower-case name its description gives."""
    return {desc: part["id"] for desc, part in avrdude_parts().items()}


def avrdude_entry(part_id):
    """avrdude's entry of that id (a family's common values: ".avrdx")."""
    for part in avrdude_parts().values():
        if part["id"] == part_id:
            return part
    raise SystemExit("avrdude has no entry %s" % part_id)


class LibcPart:
    """avr-libc's header for one part as the preprocessor reads it for that part."""

    def __init__(self, mmcu):
        result = run(["avr-gcc", "-mmcu=" + mmcu, "-E", "-dD", "-x", "c", "-"],
                     input="#include <avr/io.h>\n")
        if result.returncode != 0:
            raise SystemExit("avr-gcc cannot read <avr/io.h> for %s:\n%s" % (mmcu, result.stderr))
        self.macros = {}  # every object-like macro, for evaluating numbers
        self.own = []  # (name, body) of the part's own header files, in their order
        files, own = set(), False
        for line in result.stdout.splitlines():
            if line.startswith("# "):
                marker = re.match(r'# \d+ "([^"]+)"', line)
                if marker:
                    # The device headers are avr/io*.h; io.h itself only chooses among them.
                    own = re.search(r"/avr/io\w+\.h$", marker.group(1)) is not None
                    if own:
                        files.add(marker.group(1))
                continue
            if not line.startswith("#define "):
                continue
            name, _, body = line[8:].partition(" ")
            if "(" in name:
                continue  # a function-like macro
            self.macros[name] = body.strip()
            if own:
                self.own.append((name, body.strip()))
        # The names a header marks as deprecated; the preprocessor does not show pragmas.
        self.poisoned = set()
        for path in files:
            with open(path, errors="replace") as f:
                for names in re.findall(r"#\s*pragma\s+GCC\s+poison\s+(.*)", f.read()):
                    self.poisoned.update(names.split())

    def number(self, name):
        """The macro's value as an integer, or None where it has none."""
        if name not in self.macros:
            return None
        return self.evaluate(self.macros[name])

    def evaluate(self, expression, depth=0):
        if depth > 20:
            return None

        def expand(m):
            word = m.group(0)
            if word in self.macros:
                value = self.evaluate(self.macros[word], depth + 1)
                return "(%d)" % value if value is not None else "@"
            return word

        text = re.sub(r"\b(0[xX][0-9a-fA-F]+|\d+)[uUlL]+\b", r"\1", expression)
        text = re.sub(r"\b[A-Za-z_]\w*\b", expand, text)
        if not re.fullmatch(r"[\s0-9a-fA-FxX()+\-*/<>|&~]*", text):
            return None
        try:
            return int(eval(text.replace("/", "//"), {"__builtins__": {}}))
        except (SyntaxError, TypeError, ZeroDivisionError):
            return None

    @functools.cached_property
    def registers(self):
        """(name, kind, address) of every register the part's header defines directly by
        its address, in the header's order; kind is "IO8", "MEM8", "MEM16" ..."""
        found = []
        for name, body in self.own:
            m = re.fullmatch(r"_SFR_(IO|MEM)(8|16|32)\s*\((.*)\)", body)
            if m:
                address = self.evaluate(m.group(3))
                if address is not None:
                    found.append((name, m.group(1) + m.group(2), address))
        return found

    def vectors(self):
        """(name, number) of every interrupt vector the header names, in its order."""
        found = []
        for name, body in self.own:
            m = re.fullmatch(r"_VECTOR\s*\((\d+)\)", body)
            if name.endswith("_vect_num"):
                number = self.evaluate(body)
                name = name[:-len("_vect_num")]
            elif name.endswith("_vect") and m:
                number = int(m.group(1))
                name = name[:-len("_vect")]
            else:
                continue
            if number is not None and name + "_vect" not in self.poisoned:
                found.append((name, number))
        return found
