#!/usr/bin/env python3
"""Counts the instructions kestrow16 executes on each benchmark image.

Runs kestrow16 under callgrind (the whole process, start-up included) on the 4096-word
real-code image and on every example, and prints the counts. Given a second kestrow16,
for example one built from an earlier commit, it counts that one too, checks that both
write the same bytes and exit alike, and prints the ratio new/old per image.

    bench/kestrow16_instructions.py path/to/kestrow16 [path/to/earlier/kestrow16]
"""

import re
import subprocess
import sys
import tempfile
from pathlib import Path

root = Path(__file__).resolve().parent.parent
images = [root / "bench/images/realcode.hex"] + sorted((root / "examples").glob("*.hex"))


def run(program, image):
    """Instruction count, standard output and exit status of one run."""
    with tempfile.TemporaryDirectory() as scratch:
        out_file = Path(scratch) / "callgrind.out"
        done = subprocess.run(
            ["valgrind", "--tool=callgrind", f"--callgrind-out-file={out_file}", program, image],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
    found = re.search(rb"Collected : (\d+)", done.stderr)
    if not found:
        sys.exit(f"callgrind gave no count for {program} {image}")
    return int(found.group(1)), done.stdout, done.returncode


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    programs = sys.argv[1:]
    header = f"{'image':<16}{'instructions':>14}"
    if len(programs) == 2:
        header += f"{'earlier':>14}{'new/earlier':>13}"
    print(header)
    same = True
    for image in images:
        results = [run(program, image) for program in programs]
        line = f"{image.name:<16}{results[0][0]:>14,}"
        if len(results) == 2:
            line += f"{results[1][0]:>14,}{results[0][0] / results[1][0]:>13.2f}"
            if results[0][1:] != results[1][1:]:
                line += "  OUTPUT DIFFERS"
                same = False
        print(line)
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())
