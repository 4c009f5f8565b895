#!/usr/bin/env python3
"""Renders one set of snapshots with `qview --png` and with Debian's ansilove, and prints
how they compare: many snapshots in one qview call against one ansilove call each, one
call of each, and the peak memory of each.

    bench/qview/compare.py [--qview build/qview] [--count 1000] [--repeat 15] [--tmp DIR]

Goals: qview at least 10 times faster over the whole set, at least 5 times faster for a
single snapshot (in wall time and in CPU time), and below ansilove's peak memory. Both
write their outputs to the same temporary folder (under DIR when given), so both pay for one
file system. A single snapshot is timed twice: written to a new name each turn and to the
same name each turn; qview flushes an output to the disk before it replaces an earlier
file (not when the name is new), ansilove does not flush. ansilove is installed with
apt-get when it is missing and this runs as root. Python's standard library only.
"""

import argparse
import os
import random
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ROWS, COLS = 25, 80


def screen(cells):
    """4000 bytes from a function of (row, col) giving (character, attribute)."""
    out = bytearray()
    for r in range(ROWS):
        for c in range(COLS):
            ch, attr = cells(r, c)
            out += bytes((ch, attr))
    return bytes(out)


def dos_prompt(rng):
    lines = ["C:\\>dir", "", " Volume in drive C is WORK", " Directory of C:\\", ""]
    for _ in range(rng.randrange(5, 15)):
        name = "".join(rng.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZ") for _ in range(rng.randrange(3, 9)))
        lines.append("%-8s %-3s %9d %02d-%02d-93  %2d:%02dp" % (
            name, rng.choice(["COM", "EXE", "TXT", "KVR"]), rng.randrange(100, 99999),
            rng.randrange(1, 13), rng.randrange(1, 29), rng.randrange(1, 13), rng.randrange(60)))
    lines += ["", "C:\\>"]
    return screen(lambda r, c: (ord(lines[r][c]) if r < len(lines) and c < len(lines[r]) else 32, 0x07))


def framed_app(rng):
    words = [w.encode() for w in "the quick brown fox jumps over a lazy dog while snapshots wait".split()]
    text = b" ".join(rng.choice(words) for _ in range(400))
    menu = b" File  Edit  Search  Options"

    def cell(r, c):
        if r == 0:
            return (menu[c] if c < len(menu) else 32), 0x70
        if r == 24:
            return 32, 0x30
        if r in (1, 23):
            return (0xCD if 0 < c < 79 else (0xC9 if r == 1 else 0xC8) if c == 0 else
                    (0xBB if r == 1 else 0xBC)), 0x1F
        if c in (0, 79):
            return 0xBA, 0x1F
        return text[(r * 78 + c) % len(text)], 0x1E if r == 5 else 0x17
    return screen(cell)


def dense(rng):
    return bytes(rng.randrange(256) for _ in range(ROWS * COLS * 2))


def make_corpus(folder, count):
    rng = random.Random(1994)
    kinds = [dos_prompt, framed_app, framed_app, dense]
    files = []
    for i in range(count):
        path = os.path.join(folder, "S%04d.KVR" % i)
        with open(path, "wb") as f:
            f.write(kinds[i % len(kinds)](rng))
        files.append(path)
    return files


def ensure_ansilove():
    found = shutil.which("ansilove")
    if found:
        return found
    if os.geteuid() == 0:
        env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        subprocess.run(["apt-get", "install", "-y", "-q", "--no-install-recommends", "ansilove"],
                       env=env, stdout=subprocess.DEVNULL, check=False)
        found = shutil.which("ansilove")
    if not found:
        sys.exit("ansilove is not installed (apt-get install ansilove)")
    return found


def ansilove_cmd(ansilove, src, dst):
    return [ansilove, "-q", "-t", "bin", "-c", "80", "-i", "-o", dst, src]


def run(cmd):
    subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)


def timed(fn):
    """Wall time and CPU time (user + system of the children) of fn, in seconds."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    fn()
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def medians_of(fns, repeat):
    """Median wall and CPU time of each function; the runs take turns, so that a change in
    the machine's load falls on all of them alike."""
    runs = [[] for _ in fns]
    for _ in range(repeat):
        for i, fn in enumerate(fns):
            runs[i].append(timed(fn))
    return [(statistics.median(r[0] for r in rs), statistics.median(r[1] for r in rs))
            for rs in runs]


def peak_kb(cmd):
    """Peak resident memory of a command in KiB."""
    gnu_time = "/usr/bin/time"
    if os.path.exists(gnu_time):
        p = subprocess.run([gnu_time, "-v"] + cmd, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, text=True)
        for line in p.stderr.splitlines():
            if "Maximum resident set size" in line:
                return int(line.split(":")[1])
    probe = ("import resource, subprocess, sys; "
             "subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL); "
             "print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)")
    out = subprocess.run([sys.executable, "-c", probe] + cmd, stdout=subprocess.PIPE, text=True)
    return int(out.stdout.strip())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--qview", default=os.path.join(ROOT, "build", "qview"))
    parser.add_argument("--count", type=int, default=1000)
    parser.add_argument("--repeat", type=int, default=15, help="runs of the single-call case")
    parser.add_argument("--tmp", help="folder for the snapshots and outputs (default: the system's)")
    args = parser.parse_args()
    if not os.access(args.qview, os.X_OK):
        sys.exit("no qview at %s (build it first, or give --qview)" % args.qview)
    ansilove = ensure_ansilove()

    if args.tmp:
        os.makedirs(args.tmp, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="qview-bench-", dir=args.tmp) as tmp:
        corpus = os.path.join(tmp, "in")
        os.mkdir(corpus)
        files = make_corpus(corpus, args.count)
        ours, theirs = os.path.join(tmp, "qview"), os.path.join(tmp, "ansilove")
        os.mkdir(theirs)
        qview_all = [args.qview, "--png", ours] + files

        # Warm the caches once for each, then measure.
        run([args.qview, "--png", os.path.join(tmp, "warm.png"), files[0]])
        run(ansilove_cmd(ansilove, files[0], os.path.join(tmp, "warm2.png")))
        t_qview_all = timed(lambda: run(qview_all))
        t_ansilove_all = timed(lambda: [run(ansilove_cmd(ansilove, f, os.path.join(
            theirs, os.path.basename(f) + ".png"))) for f in files])

        one = files[1 % len(files)]
        single_q = [args.qview, "--png", os.path.join(tmp, "one.png"), one]
        single_a = ansilove_cmd(ansilove, one, os.path.join(tmp, "one-a.png"))
        # A new output each turn (qview does not flush a file that replaces nothing), and
        # the same output replaced each turn (flushed before it takes the earlier one's name).
        turn = iter(range(10 ** 9))
        fresh = os.path.join(tmp, "fresh")
        os.mkdir(fresh)
        t_qview_new, t_ansilove_new, t_qview_one, t_ansilove_one = medians_of(
            [lambda: run([args.qview, "--png", os.path.join(fresh, "q%d.png" % next(turn)), one]),
             lambda: run(ansilove_cmd(ansilove, one, os.path.join(fresh, "a%d.png" % next(turn)))),
             lambda: run(single_q), lambda: run(single_a)], args.repeat)

        mem_q_all = peak_kb(qview_all)
        mem_q_one = peak_kb(single_q)
        mem_a_one = peak_kb(single_a)
        shown = len([n for n in os.listdir(ours) if n.endswith(".png")])

    def ratio(a, b):
        return a / b if b > 0 else float("inf")

    def verdict(value, goal):
        return "met" if value >= goal else "MISSED"

    n = args.count
    load = os.getloadavg()[0] if hasattr(os, "getloadavg") else float("nan")
    print("snapshots: %d (%d rendered by qview); load average %.1f on %d CPUs; in %s" % (
        n, shown, load, os.cpu_count() or 0, args.tmp or tempfile.gettempdir()))
    print("%-46s %10s %10s %8s  %s" % ("", "qview", "ansilove", "ratio", "goal"))
    rows = [
        ("%d snapshots, wall (1 call vs %d)" % (n, n), t_qview_all[0], t_ansilove_all[0], 10),
        ("%d snapshots, CPU" % n, t_qview_all[1], t_ansilove_all[1], 10),
        ("one snapshot, new output, wall (median of %d)" % args.repeat, t_qview_new[0],
         t_ansilove_new[0], 5),
        ("one snapshot, new output, CPU", t_qview_new[1], t_ansilove_new[1], 5),
        ("one snapshot, replacing, wall", t_qview_one[0], t_ansilove_one[0], 5),
        ("one snapshot, replacing, CPU", t_qview_one[1], t_ansilove_one[1], 5),
    ]
    for label, ours_t, theirs_t, goal in rows:
        r = ratio(theirs_t, ours_t)
        unit, scale = ("s", 1) if ours_t >= 0.1 or theirs_t >= 1 else ("ms", 1e3)
        print("%-46s %8.2f%-2s %8.2f%-2s %7.1fx  >= %dx %s" % (
            label, ours_t * scale, unit, theirs_t * scale, unit, r, goal, verdict(r, goal)))
    print("%-46s %8.1fMB %8.1fMB %8s  below: %s" % (
        "peak memory, one snapshot", mem_q_one / 1024, mem_a_one / 1024, "",
        "met" if mem_q_one < mem_a_one else "MISSED"))
    print("%-46s %8.1fMB %10s %8s  below: %s" % (
        "peak memory, %d in one call" % n, mem_q_all / 1024, "", "",
        "met" if mem_q_all < mem_a_one else "MISSED"))

if __name__ == "__main__":
    main()
