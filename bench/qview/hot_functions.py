#!/usr/bin/env python3
"""Makes qview's link-order list anew: the functions the usual qview calls run, which the
build places together at the start of the program's code.

    bench/qview/hot_functions.py [--qview build/qview] [--out host/qview/hot_functions.txt]

Each call below runs once under valgrind's callgrind; every function it names (callers and
callees, by their symbol names) goes into the list, grouped by the first call that ran it,
so a `--png` call of one snapshot finds all of its code in the first group and the other
calls' extra code follows. Three kinds of functions callgrind does not report are added:
gcc's cold halves (`NAME.cold`, the landing pads a call runs when a DOS program's exit
unwinds), every processor-specific variant of each of the C library's string functions the
list names (callgrind runs on its own model of the processor, so the list shows only the
variant chosen for that model; `__memmove` always), and the C library's `*_ifunc` resolvers,
which choose those variants at start-up. Only names the binary has are written.

Remake it after changes to what a call runs; a stale list only makes a call start slower
(functions missing from it are placed after it), never wrong. Needs valgrind and nm.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
import compare  # noqa: E402  (the benchmark's corpus: prompt, framed, framed, dense)

# The word after a C library string function's name in its processor-specific variants.
VARIANT_WORDS = ("sse2", "ssse3", "sse4_1", "sse4_2", "avx", "avx2", "avx512", "evex", "erms")
VARIANT = re.compile(r"^(__[a-z0-9_]+?)_(?:%s)(?:_|$)" % "|".join(VARIANT_WORDS))
ALWAYS_FAMILIES = ("__memmove",)


def calls(qview, tmp, corpus):
    """The calls that matter, most common first: (label, arguments)."""
    out = os.path.join(tmp, "out")
    os.mkdir(out)
    many = os.path.join(tmp, "many")
    os.mkdir(many)
    one = corpus[1]
    return [
        ("--png, new output", [qview, "--png", os.path.join(out, "one.png"), one]),
        ("--png, replacing", [qview, "--png", os.path.join(out, "one.png"), one]),
    ] + [
        ("--png, %s" % os.path.basename(f), [qview, "--png", os.path.join(out, "k%d.png" % i), f])
        for i, f in enumerate(corpus)
    ] + [
        ("--png, many files", [qview, "--png", many] + corpus),
        ("--html", [qview, "--html", os.path.join(out, "one.html"), one]),
        ("--text", [qview, "--text", one]),
        ("--ansi", [qview, "--ansi", one]),
    ]


def called_names(profile):
    """Every function name in a callgrind profile, in the order the file first names them."""
    names, seen = [], set()
    pattern = re.compile(r"^c?fn=\(\d+\) (.+)$")
    with open(profile) as f:
        for line in f:
            m = pattern.match(line)
            if not m:
                continue
            name = re.sub(r"'\d+$", "", m.group(1).strip())
            if name.startswith("0x") or name == "(below main)" or name in seen:
                continue
            seen.add(name)
            names.append(name)
    return names


def binary_symbols(qview):
    """The names of the binary's functions, in address order (ties by name)."""
    out = subprocess.run(["nm", "--defined-only", qview], stdout=subprocess.PIPE, text=True,
                         check=True).stdout
    symbols = []
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[1] in "tTiWw":
            symbols.append((int(parts[0], 16), parts[2]))
    return [name for _, name in sorted(symbols)]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--qview", default=os.path.join(ROOT, "build", "qview"))
    parser.add_argument("--out", default=os.path.join(ROOT, "host", "qview", "hot_functions.txt"))
    args = parser.parse_args()
    qview = os.path.abspath(args.qview)
    if not os.access(qview, os.X_OK):
        sys.exit("no qview at %s (build it first, or give --qview)" % qview)

    symbols = binary_symbols(qview)
    known = set(symbols)
    families = {}
    for name in symbols:
        m = VARIANT.match(name)
        if m:
            families.setdefault(m.group(1), []).append(name)

    listed, seen = [], set()

    def add(name):
        if name in known and name not in seen:
            seen.add(name)
            listed.append(name)

    def add_with_relatives(name):
        add(name)
        add(name + ".cold")
        m = VARIANT.match(name)
        for variant in families.get(m.group(1), []) if m else []:
            add(variant)

    # The resolvers run first, at start-up, before anything callgrind names.
    for name in symbols:
        if name.endswith("_ifunc"):
            add(name)
    for family in ALWAYS_FAMILIES:
        for variant in families.get(family, []):
            add(variant)

    groups = []
    with tempfile.TemporaryDirectory(prefix="qview-hot-%d-" % os.getpid()) as tmp:
        corpus_dir = os.path.join(tmp, "in")
        os.mkdir(corpus_dir)
        corpus = compare.make_corpus(corpus_dir, 4)
        for label, argv in calls(qview, tmp, corpus):
            profile = os.path.join(tmp, "callgrind.out")
            subprocess.run(["valgrind", "--tool=callgrind", "--demangle=no",
                            "--callgrind-out-file=" + profile] + argv,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
            before = len(listed)
            for name in called_names(profile):
                add_with_relatives(name)
            groups.append((label, len(listed) - before))
            os.remove(profile)

    with open(args.out, "w") as f:
        f.write("# qview's functions in link order: the code its usual calls run, placed\n"
                "# together at the start of the program (fewer pages to fault in and to unmap\n"
                "# at exit). Made by bench/qview/hot_functions.py; a stale list costs speed only.\n")
        for name in listed:
            f.write(name + "\n")
    print("%d functions written to %s" % (len(listed), args.out))
    for label, count in groups:
        print("  %-22s %5d new" % (label, count))


if __name__ == "__main__":
    main()
