#!/usr/bin/env python3
"""Mutation testing of named source files: each small change to the code
(a flipped comparison, a swapped operator, a dropped statement...) is built
and the named tests are run; a change that every test survives is listed,
as a place where a fault could hide unseen.

Usage:
  scripts/mutate.py --build DIR --target T [--target T...] (--tests REGEX | --command CMD) FILE...
Options:
  --lines A-B[,C-D...]
                   mutate only these lines (1-based, inclusive) of each file
  --limit N        stop after N mutants (0: all)
  --timeout S      seconds one test run may take (default 300)
  --list           print the mutants without building them
  --jobs N         build jobs (default 1: the machine is shared)
  --command CMD    run CMD (through the shell, in DIR) instead of ctest, e.g. one
                   test program with a --gtest_filter: far quicker than a
                   process per test

Each mutant is built incrementally in DIR (ccache makes the rebuilds cheap),
so DIR must be a configured build of this tree. The source file is restored
after every mutant, also when the script is interrupted.
Exit code: 0 when no mutant survived, 1 otherwise, 2 on a usage error.
"""

import argparse
import re
import signal
import subprocess
import sys
import time
from pathlib import Path

# (name, pattern, replacement): each match on a line is one mutant.
OPERATORS = [
    ("==", r"==", "!="),
    ("!=", r"!=", "=="),
    ("<=", r"<=", "<"),
    (">=", r">=", ">"),
    # Comparisons only: template brackets have no spaces around them.
    ("<", r"(?<= )<(?= )", "<="),
    (">", r"(?<= )>(?= )", ">="),
    ("&&", r"&&", "||"),
    ("||", r"\|\|", "&&"),
    ("+", r"(?<=\w|\)) \+ (?=\w|\()", " - "),
    ("-", r"(?<=\w|\)) - (?=\w|\()", " + "),
    ("true", r"\btrue\b", "false"),
    ("false", r"\bfalse\b", "true"),
    ("!", r"(?<![!=<>])!(?!=)", ""),
    ("+1", r"(?<![\w.])([1-9][0-9]*)(?![\w.])", lambda m: str(int(m.group(1)) + 1)),
    ("-1", r"(?<![\w.])([2-9]|[1-9][0-9]+)(?![\w.])", lambda m: str(int(m.group(1)) - 1)),
    ("0", r"(?<![\w.])([1-9][0-9]*)(?![\w.])", "0"),
    ("min", r"\bstd::min\b", "std::max"),
    ("max", r"\bstd::max\b", "std::min"),
    # An early way out dropped: the code after it runs where it should not
    # (an empty block, since an empty statement under an if does not build).
    ("drop exit", r"^(\s*(?:if\s*\(.*\)\s*)?)(return|break|continue);\s*$", r"\1{}"),
]

# Statements dropped whole: a call or an assignment on a line of its own,
# not a declaration (whose drop would not build).
STATEMENT = re.compile(r"^\s*[\w:]+(\s*(\.|->|\[|\()|\s*[-+*/|&]?=[^=]|\+\+|--).*;\s*$")
SKIP = re.compile(r"^\s*(//|#|\*|/\*|Log\(|DebugLog)|static_assert|\bcase\b.*:|^\s*[{}]\s*$")


def strings_mask(line):
    """Positions inside string or character literals, or after a // comment."""
    inside = [False] * len(line)
    quote = None
    i = 0
    while i < len(line):
        c = line[i]
        if quote:
            inside[i] = True
            if c == "\\":
                if i + 1 < len(line):
                    inside[i + 1] = True
                i += 2
                continue
            if c == quote:
                quote = None
        elif c in "\"'":
            quote = c
            inside[i] = True
        elif line.startswith("//", i):
            for k in range(i, len(line)):
                inside[k] = True
            break
        i += 1
    return inside


def mutants(path, ranges):
    lines = path.read_text(encoding="utf-8").split("\n")
    for number, line in enumerate(lines, 1):
        if not any(first <= number <= last for first, last in ranges) or SKIP.search(line):
            continue
        mask = strings_mask(line)
        for name, pattern, replacement in OPERATORS:
            for match in re.finditer(pattern, line):
                if mask[match.start()]:
                    continue
                text = replacement(match) if callable(replacement) else match.expand(replacement)
                new = line[: match.start()] + text + line[match.end():]
                if new != line:
                    yield number, name, line, new
        starts = number == 1 or lines[number - 2].rstrip().endswith((";", "{", "}", ":"))
        if starts and STATEMENT.match(line) and "return" not in line:
            yield number, "drop", line, re.sub(r"\S.*", "/* dropped */;", line, count=1)


def run(cmd, timeout):
    try:
        return subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=timeout).returncode
    except subprocess.TimeoutExpired:
        return -1


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True)
    parser.add_argument("--target", action="append", required=True)
    parser.add_argument("--tests", default="")
    parser.add_argument("--lines", default="1-999999")
    parser.add_argument("--limit", type=int, default=0)
    parser.add_argument("--timeout", type=int, default=300)
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--command")
    parser.add_argument("--jobs", type=int, default=1)
    parser.add_argument("files", nargs="+", type=Path)
    args = parser.parse_args()
    if not args.tests and not args.command:
        parser.error("name the tests: --tests REGEX or --command CMD")
    try:
        ranges = [tuple(int(x) for x in span.split("-")) for span in args.lines.split(",")]
        if any(len(span) != 2 for span in ranges):
            raise ValueError
    except ValueError:
        parser.error("--lines takes A-B[,C-D...]")

    build = ["cmake", "--build", args.build, "-j", str(args.jobs), "--target", *args.target]
    test = ["ctest", "--test-dir", args.build, "-R", args.tests, "-j4", "--timeout", str(args.timeout)]
    if args.command:
        test = ["sh", "-c", f"cd '{args.build}' && {args.command}"]
    if not args.list and (run(build, 3600) != 0 or run(test, 3600) != 0):
        print("the unchanged tree does not build or its tests fail", file=sys.stderr)
        return 2

    killed = survived = invalid = 0
    survivors = []
    original = {}
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(3))
    try:
        count = 0
        for path in args.files:
            original[path] = path.read_text(encoding="utf-8")
            lines = original[path].split("\n")
            for number, name, old, new in mutants(path, ranges):
                if args.limit and count >= args.limit:
                    break
                count += 1
                where = f"{path}:{number} [{name}]"
                if args.list:
                    print(f"{where}\n  - {old.strip()}\n  + {new.strip()}")
                    continue
                lines[number - 1] = new
                path.write_text("\n".join(lines), encoding="utf-8")
                started = time.monotonic()
                if run(build, 3600) != 0:
                    invalid += 1
                    verdict = "does not build"
                elif run(test, args.timeout * 4) == 0:
                    survived += 1
                    survivors.append(f"{where}\n  - {old.strip()}\n  + {new.strip()}")
                    verdict = "SURVIVED"
                else:
                    killed += 1
                    verdict = "killed"
                lines[number - 1] = old
                path.write_text(original[path], encoding="utf-8")
                print(f"{where}: {verdict} ({time.monotonic() - started:.0f} s)", flush=True)
    finally:
        for path, text in original.items():
            path.write_text(text, encoding="utf-8")
        if not args.list:
            run(build, 3600)

    if args.list:
        return 0
    print(f"\n{killed} killed, {survived} survived, {invalid} did not build")
    for survivor in survivors:
        print(survivor)
    return 1 if survived else 0


if __name__ == "__main__":
    sys.exit(main())
