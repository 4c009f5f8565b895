#!/usr/bin/env python3
"""Makes qview's link-order list anew: the functions the usual qview calls run, which the
build places together at the start of the program's code.

    bench/qview/hot_functions.py [--qview build/qview] [--out host/qview/hot_functions.txt]

Each call below runs once under valgrind's callgrind; every function it names (callers and
callees, by their symbol names) goes into the list, grouped by the first call that ran it
and by name within a group, so a `--png` call of one snapshot finds all of its code in the
first group and the other calls' extra code follows (a picture's two threads are run both
ways valgrind can schedule them). Before the groups comes the start-up code callgrind does
not see or does not name: the entry point and gcc's start-up hooks, the C library's set-up
of the kernel's vDSO (valgrind gives the program none), its `*_ifunc` resolvers, which
choose the processor-specific variants of its string functions, and every variant of each
string function the calls use (callgrind runs on its own model of the processor, so a
profile shows only the variant chosen for that model; `__memmove` always), a tier of the
instruction set at a time, as a processor uses one tier. After each function comes gcc's
cold half (`NAME.cold`: the landing pads a call runs when a DOS program's exit unwinds).
Only names the binary has are written.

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

# The word after a C library string function's name in its processor-specific variants, and
# the tier each belongs to: a processor runs one tier's variants (and a few of the baseline's),
# so each tier is placed as one block.
VARIANT_TIERS = {"evex": 0, "avx512": 0, "avx": 1, "avx2": 1, "sse2": 2, "ssse3": 2, "sse4_1": 2,
                 "sse4_2": 2, "erms": 2}
RTM_TIER = 3  # the variants for transactional memory, which few processors enable
VARIANT = re.compile(r"^(__[a-z0-9_]+?)_(%s)(?:_|$)" % "|".join(VARIANT_TIERS))
ALWAYS_FAMILIES = ("__memmove",)
# Run before anything callgrind names: the entry point, and the start-up and exit hooks of
# gcc's run time, which callgrind shows by address only.
START = ("_start", "frame_dummy", "register_tm_clones", "deregister_tm_clones",
         "__do_global_dtors_aux",
         # The C library's set-up of the kernel's vDSO (its link map, its symbols looked
         # up): a program under valgrind has no vDSO, so callgrind never sees them run.
         "_dl_new_object", "_dl_add_to_namespace_list", "_dl_setup_hash",
         "_dl_lookup_symbol_x", "do_lookup_x", "check_match", "_dl_name_match_p")


def variant_tier(name):
    m = VARIANT.match(name)
    return RTM_TIER if re.search(r"_rtm(_|$)", name) else VARIANT_TIERS[m.group(2)]


# valgrind runs one thread at a time. Scheduled fairly, a picture's second thread starts
# while the first still draws and takes its part; left to run, the first finishes before the
# second has started and does the whole picture itself. A real processor does either.
SHARED = ["--fair-sched=yes"]
ALONE = ["--fair-sched=no"]


def calls(qview, tmp, corpus):
    """The calls that matter, most common first: (label, valgrind options, arguments)."""
    out = os.path.join(tmp, "out")
    os.mkdir(out)
    many = os.path.join(tmp, "many")
    os.mkdir(many)
    one = corpus[1]
    return [
        ("--png, new output", SHARED, [qview, "--png", os.path.join(out, "one.png"), one]),
        ("--png, one thread", ALONE, [qview, "--png", os.path.join(out, "alone.png"), one]),
        ("--png, replacing", SHARED, [qview, "--png", os.path.join(out, "one.png"), one]),
    ] + [
        ("--png, %s" % os.path.basename(f), SHARED,
         [qview, "--png", os.path.join(out, "k%d.png" % i), f]) for i, f in enumerate(corpus)
    ] + [
        ("--png, many files", SHARED, [qview, "--png", many] + corpus),
        ("--html", SHARED, [qview, "--html", os.path.join(out, "one.html"), one]),
        ("--text", SHARED, [qview, "--text", one]),
        ("--ansi", SHARED, [qview, "--ansi", one]),
    ]


def called_names(profile):
    """Every function name in a callgrind profile."""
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

    groups = []
    with tempfile.TemporaryDirectory(prefix="qview-hot-%d-" % os.getpid()) as tmp:
        corpus_dir = os.path.join(tmp, "in")
        os.mkdir(corpus_dir)
        corpus = compare.make_corpus(corpus_dir, 4)
        for label, options, argv in calls(qview, tmp, corpus):
            profile = os.path.join(tmp, "callgrind.out")
            subprocess.run(["valgrind", "--tool=callgrind", "--demangle=no",
                            "--callgrind-out-file=" + profile] + options + argv,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
            groups.append((label, called_names(profile)))
            os.remove(profile)

    listed, seen = [], set()

    def add(name):
        if name in known and name not in seen:
            seen.add(name)
            listed.append(name)

    # Start-up first: the entry point and the resolvers that choose the string functions.
    for name in START:
        add(name)
    for name in symbols:
        if name.endswith("_ifunc"):
            add(name)
    # Then every variant of the string functions any call uses, a tier at a time.
    named = set(ALWAYS_FAMILIES)
    for _, names in groups:
        named.update(m.group(1) for m in map(VARIANT.match, names) if m)
    variants = [v for family in sorted(named) for v in families.get(family, [])]
    for name in sorted(variants, key=lambda v: (variant_tier(v), v)):
        add(name)
    # Then each call's functions, each with its cold half, by name (callgrind's own order
    # changes from run to run).
    counts = []
    for label, names in groups:
        before = len(listed)
        for name in sorted(names):
            add(name)
            add(name + ".cold")
        counts.append((label, len(listed) - before))

    with open(args.out, "w") as f:
        f.write("# qview's functions in link order: the code its usual calls run, placed\n"
                "# together at the start of the program (fewer pages to fault in and to unmap\n"
                "# at exit). Made by bench/qview/hot_functions.py; a stale list costs speed only.\n")
        for name in listed:
            f.write(name + "\n")
    print("%d functions written to %s" % (len(listed), args.out))
    for label, count in counts:
        print("  %-22s %5d new" % (label, count))


if __name__ == "__main__":
    main()
