#!/usr/bin/env python3
"""The list directory's figures of two builds in the same interleaved rounds.

bench_camreg_lists runs CAMREG in-process, so a build's directory is measured by that build's
binary: each round runs BEFORE and AFTER (in alternating order) with --runs=1 on the same sets and
prints the medians [min-max] of every figure over the rounds, both builds' peers pooled.

Usage: list_directory_before_after.py BEFORE AFTER [--rounds=9] [--sets=...] [--dir=DIR]
"""
import os
import re
import statistics
import subprocess
import sys

COLUMNS = ["first, no note", "first", "second", "read CAM.DBF", "per camshaft"]


def run(binary, extra):
    out = subprocess.run([binary, "--runs=1"] + extra, check=True, capture_output=True,
                         text=True).stdout
    got = {}
    for line in out.splitlines():
        m = re.match(r"^(\S+)\s+(.*)$", line)
        if not m or m.group(1) in ("set", "CAMREG"):
            continue
        cells = re.findall(r"([0-9.]+) \[[0-9.]+-[0-9.]+\]", m.group(2))
        if len(cells) == 5:
            got[m.group(1)] = [float(c) for c in cells]
    return got


def cell(values):
    return "%.3g [%.3g-%.3g]" % (statistics.median(values), min(values), max(values))


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    flags = [a for a in sys.argv[1:] if a.startswith("--")]
    rounds = 9
    extra = []
    for f in flags:
        if f.startswith("--rounds="):
            rounds = int(f[len("--rounds="):])
        else:
            extra.append(f)
    if len(args) != 2:
        sys.exit(__doc__)
    before, after = args
    # A warm-up run of each leaves the notes a former run would have left.
    run(before, extra)
    run(after, extra)
    figures = {"before": {}, "after": {}}
    for r in range(rounds):
        order = [("before", before), ("after", after)]
        if r % 2:
            order.reverse()
        for name, binary in order:
            for s, values in run(binary, extra).items():
                figures[name].setdefault(s, []).append(values)
        print("round %d of %d, load average %s" % (r + 1, rounds, os.getloadavg()),
              file=sys.stderr)
    print("medians [min-max] of %d interleaved rounds, ms; load average now %.2f %.2f %.2f" %
          ((rounds,) + os.getloadavg()))
    for s in figures["after"]:
        peer = [v[3] for b in ("before", "after") for v in figures[b][s]]
        print("%s: peer read CAM.DBF %s" % (s, cell(peer)))
        for b in ("before", "after"):
            rows = figures[b][s]
            line = "  %-6s" % b
            for i in (0, 1, 2):
                line += "  %s: %s" % (COLUMNS[i], cell([v[i] for v in rows]))
            ratios = [statistics.median([v[i] for v in rows]) / statistics.median(peer)
                      for i in (0, 1, 2)]
            line += "  /read: %.2f %.2f %.2f" % tuple(ratios)
            print(line)


if __name__ == "__main__":
    main()
