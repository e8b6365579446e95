#!/usr/bin/env python3
"""Times kestrow against avr-objdump -D on the same HEX files.

For every example image and an 8192-word image of real code, runs kestrow,
avr-objdump and cat (of a file as large as kestrow's listing: the floor of
writing that much output) several times each, interleaved, and prints the
median times and the ratios kestrow/avr-objdump and kestrow/cat. Times are
wall clock and CPU (user + system of the child process).

    bench/compare_objdump.py [path/to/kestrow] [runs]
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

root = Path(__file__).resolve().parent.parent


def device_of(hex_file):
    """F for images written for the AT90S8515, M for everything else."""
    for source in (hex_file.with_suffix(".asm"), hex_file.with_suffix(".c")):
        if source.exists() and "8515" in source.read_text(errors="replace"):
            return "F"
    return "M"


def timed(argv):
    """Wall and CPU seconds of one run, its output discarded."""
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, os.environ,
                         file_actions=[(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0)])
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{argv} failed")
    return wall, usage.ru_utime + usage.ru_stime


def which(name):
    for directory in os.environ.get("PATH", "").split(os.pathsep):
        candidate = Path(directory) / name
        if os.access(candidate, os.X_OK):
            return str(candidate)
    sys.exit(f"{name} is not installed (Debian package binutils-avr)")


def main():
    kestrow = sys.argv[1] if len(sys.argv) > 1 else str(root / "build-bench" / "kestrow")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 31
    objdump, cat = which("avr-objdump"), which("cat")
    images = sorted((root / "examples").glob("*.hex")) + [root / "bench" / "images" / "realcode.hex"]

    print(f"{'image':<16}{'words':>6}  {'kestrow ms':>16}  {'objdump ms':>16}  {'cat ms':>14}"
          f"  {'k/objdump':>14}  {'k/cat':>12}")
    print(f"{'':<16}{'':>6}  {'wall':>8}{'cpu':>8}  {'wall':>8}{'cpu':>8}  {'wall':>7}{'cpu':>7}"
          f"  {'wall':>7}{'cpu':>7}  {'wall':>6}{'cpu':>6}")
    worst = 0.0
    with tempfile.TemporaryDirectory() as scratch:
        for image in images:
            device = device_of(image)
            listing = subprocess.run([kestrow, str(image), device], capture_output=True, check=True).stdout
            copy = Path(scratch) / "listing.asm"
            copy.write_bytes(listing)
            commands = {
                "kestrow": [kestrow, str(image), device],
                "objdump": [objdump, "-D", "-m", "avr5", str(image)],
                "cat": [cat, str(copy)],
            }
            times = {name: [] for name in commands}
            for _ in range(runs):
                for name, argv in commands.items():
                    times[name].append(timed(argv))
            median = {name: (statistics.median(t[0] for t in runs_of),
                             statistics.median(t[1] for t in runs_of))
                      for name, runs_of in times.items()}
            k, o, c = median["kestrow"], median["objdump"], median["cat"]
            words = listing.count(b"\t; ")
            ratio = (k[0] / o[0], k[1] / o[1])
            worst = max(worst, ratio[0])
            print(f"{image.name:<16}{words:>6}  {k[0] * 1e3:8.2f}{k[1] * 1e3:8.2f}  "
                  f"{o[0] * 1e3:8.2f}{o[1] * 1e3:8.2f}  {c[0] * 1e3:7.2f}{c[1] * 1e3:7.2f}  "
                  f"{ratio[0]:7.2f}{ratio[1]:7.2f}  {k[0] / c[0]:6.2f}{k[1] / max(c[1], 1e-9):6.2f}")
    print(f"worst wall-clock ratio kestrow/avr-objdump: {worst:.2f} (goal: at most 0.5)")


if __name__ == "__main__":
    main()
