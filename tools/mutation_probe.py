#!/usr/bin/env python3
"""A mutation probe: how many small faults put into the code the test suite notices.

Each mutant changes one place of one source file (a comparison, a logical operator, a
constant, a sign, a boolean, a negation, or a statement left out), is built, and runs
the suite's kestrow tests; a mutant that fails to build is stillborn and not counted.
A mutant is killed when a test fails or hangs, and survives when every test passes.

    tools/mutation_probe.py [--jobs N] [--sample N] [--seed S] [--exclude REGEX]
                            [--out FILE] FILE...

FILE is a source file under the project root (kestrow/analysis/flow.cpp). Each worker
builds in a copy of the tree of its own, so the working tree is never touched and can
change meanwhile. --sample takes that many mutants of each file, spread over it (all of
them without it). The figures go to standard output, and with --out the survivors with
their lines too, for reading whether each can be told apart at all.
"""

import argparse
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import threading
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
# The tests of kestrow: not kestrow16's, nor the regeneration of the part table and the
# installation, which no mutant of the engine changes.
DEFAULT_EXCLUDE = r"^kestrow16\.|device_table_matches_the_tools|install_with_prefix"
TEST_TIMEOUT = 900  # seconds for the whole run of one mutant's tests

# Replacements of one token: (pattern, replacement, name). The patterns keep clear of
# the neighbours that would make another operator (<<, ->, >>=, template brackets).
OPERATORS = [
    (r"(?<![<>=!-])<=(?!=)", "<", "<= to <"),
    (r"(?<![<>=!-])>=(?!=)", ">", ">= to >"),
    (r"(?<=\s)<(?=\s)", "<=", "< to <="),
    (r"(?<=\s)>(?=\s)", ">=", "> to >="),
    (r"==", "!=", "== to !="),
    (r"!=", "==", "!= to =="),
    (r"&&", "||", "&& to ||"),
    (r"\|\|", "&&", "|| to &&"),
    (r"(?<=\s)\+(?=\s)", "-", "+ to -"),
    (r"(?<=\s)-(?=\s)", "+", "- to +"),
    (r"\+=", "-=", "+= to -="),
    (r"-=", "+=", "-= to +="),
    (r"\+\+", "--", "++ to --"),
    (r"\btrue\b", "false", "true to false"),
    (r"\bfalse\b", "true", "false to true"),
    (r"(?<=[(\s])!(?=[\w(])", "", "! left out"),
]
# A call (f(x); a.b(x);) or an assignment of one lvalue (a = b; t[r] |= x;), never a
# declaration, which has a type and a name apart.
STATEMENT = re.compile(r"^([\w.:>\[\]-]+\(.*\)|[\w.\[\]>*-]+\s*[-+|&^]?=[^=].*|break|continue);$")
NUMBER = re.compile(r"(?<![\w.])(0x[0-9A-Fa-f]+|\d+)(?![\w.])")


def code_part(line):
    """The line without a trailing // comment; None for lines that hold no logic."""
    stripped = line.strip()
    if (not stripped or stripped.startswith(("//", "#", "static_assert", "*", "/*"))
            or "static_assert" in stripped):
        return None
    cut = line.find("//")
    return line if cut < 0 else line[:cut]


def mutants_of(path):
    """Every mutant of a file: (line number, description, new text of the line)."""
    found = []
    lines = path.read_text().split("\n")
    for n, line in enumerate(lines):
        code = code_part(line)
        if code is None or '"' in code and code.strip().startswith('"'):
            continue
        rest = line[len(code):]
        for pattern, replacement, name in OPERATORS:
            for m in re.finditer(pattern, code):
                if in_string(code, m.start()):
                    continue
                found.append((n, name, code[:m.start()] + replacement + code[m.end():] + rest))
        for m in NUMBER.finditer(code):
            if in_string(code, m.start()):
                continue
            value = int(m.group(1), 0)
            text = hex(value + 1) if m.group(1).startswith("0x") else str(value + 1)
            found.append((n, "%s to %s" % (m.group(1), text),
                          code[:m.start()] + text + code[m.end():] + rest))
        # A call or an assignment: the statement left out.
        if STATEMENT.match(code.strip()):
            indent = code[:len(code) - len(code.lstrip())]
            found.append((n, "statement left out", indent + ";" + rest))
    return lines, found


def in_string(code, at):
    return code[:at].count('"') % 2 == 1 or code[:at].count("'") % 2 == 1


class Worker:
    """A copy of the tree with a build of its own, for one mutant at a time."""

    def __init__(self, base, index, jobs):
        self.tree = Path(base) / ("tree%d" % index)
        shutil.copytree(ROOT, self.tree, ignore=shutil.ignore_patterns(
            ".git", "build*", "__pycache__"))
        self.build = self.tree / "build"
        self.jobs = jobs
        subprocess.run(["cmake", "-S", str(self.tree), "-B", str(self.build),
                        "-DCMAKE_BUILD_TYPE=Release"], check=True, stdout=subprocess.DEVNULL)
        self.make()

    def make(self):
        return subprocess.run(["cmake", "--build", str(self.build), "-j%d" % self.jobs],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0

    def verdict(self, relative, lines, n, text, exclude):
        path = self.tree / relative
        original = "\n".join(lines)
        changed = list(lines)
        changed[n] = text
        path.write_text("\n".join(changed))
        try:
            if not self.make():
                return "stillborn"
            try:
                run = subprocess.run(
                    ["ctest", "--test-dir", str(self.build), "-E", exclude, "-j%d" % self.jobs,
                     "--timeout", "120", "--stop-on-failure", "--no-tests=error"],
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=TEST_TIMEOUT)
            except subprocess.TimeoutExpired:
                return "killed"  # a hang is noticed
            return "killed" if run.returncode != 0 else "survived"
        finally:
            path.write_text(original)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("files", nargs="+")
    parser.add_argument("--jobs", type=int, default=3, help="workers")
    parser.add_argument("--sample", type=int, default=0)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--exclude", default=DEFAULT_EXCLUDE, help="tests left out (ctest -E)")
    parser.add_argument("--out")
    args = parser.parse_args()

    work = []
    for name in args.files:
        relative = Path(name).resolve().relative_to(ROOT)
        lines, found = mutants_of(ROOT / relative)
        if args.sample and len(found) > args.sample:
            found = random.Random(args.seed).sample(found, args.sample)
            found.sort()
        work += [(str(relative), lines, m) for m in found]

    base = tempfile.mkdtemp(prefix="kestrow-mutants-")
    cpus = os.cpu_count() or 2
    # Each copy builds with its share of the processors, all at once.
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        workers = list(pool.map(lambda i: Worker(base, i, max(1, cpus // args.jobs)),
                                range(args.jobs)))
    free = list(workers)
    lock = threading.Condition()

    def judge(item):
        relative, lines, (n, name, text) = item
        with lock:
            lock.wait_for(lambda: free)
            worker = free.pop()
        try:
            verdict = worker.verdict(relative, lines, n, text, args.exclude)
        finally:
            with lock:
                free.append(worker)
                lock.notify()
        print("%-9s %s:%d %s" % (verdict, relative, n + 1, name), file=sys.stderr, flush=True)
        return {"file": relative, "line": n + 1, "mutation": name, "verdict": verdict,
                "text": text.strip(), "original": lines[n].strip()}

    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        results = list(pool.map(judge, work))
    shutil.rmtree(base, ignore_errors=True)

    print("%-40s %7s %9s %9s" % ("file", "killed", "survived", "stillborn"))
    for relative in dict.fromkeys(r["file"] for r in results):
        mine = [r for r in results if r["file"] == relative]
        count = {v: sum(r["verdict"] == v for r in mine) for v in ("killed", "survived",
                                                                     "stillborn")}
        print("%-40s %7d %9d %9d" % (relative, count["killed"], count["survived"],
                                     count["stillborn"]))
    if args.out:
        with open(args.out, "w") as f:
            json.dump(results, f, indent=1)


if __name__ == "__main__":
    main()
