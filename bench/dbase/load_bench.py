#!/usr/bin/python3
"""Figures of `dbtool load`: 10^6 rows into an empty table beside a synced copy of the table it
writes (also on a terminal, where the load shows its progress), one row into a 10^6-camshaft set
with its two indexes, 10^5 rows beside python3-dbf, and the peak memory of each; every figure the
median (and range) of interleaved runs.

usage: load_bench.py DBTOOL [OLD-DBTOOL] [--rounds N] [--ten-million] [--dir DIR]

OLD-DBTOOL, when given, is measured in the same rounds (the figures before a change)."""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

FIELDS = ["PARTNO:C:9", "FAM:C:4", "NOTE:C:20"]


def write_rows(path, first, count):
    with open(path, "w") as out:
        w = out.write
        for i in range(first, first + count):
            w("P-%07d,F%03d,note %d\n" % (i, i % 500, i))


def run(cmd, cwd):
    """Runs cmd under /usr/bin/time: (wall seconds, peak resident KiB)."""
    start = time.perf_counter()
    p = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", "rss.txt"] + cmd, cwd=cwd,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    wall = time.perf_counter() - start
    if p.returncode != 0:
        sys.exit("%s: %s" % (" ".join(cmd), p.stderr.decode()))
    with open(os.path.join(cwd, "rss.txt")) as f:
        rss = int(f.read().split()[-1])
    return wall, rss


def run_bare(cmd, cwd):
    """Runs cmd without the measuring wrapper: (wall seconds, 0)."""
    start = time.perf_counter()
    p = subprocess.run(cmd, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    wall = time.perf_counter() - start
    if p.returncode != 0:
        sys.exit("%s: %s" % (" ".join(cmd), p.stderr.decode()))
    return wall, 0


def fresh_table(dbtool, cwd, name="T.DBF"):
    for f in os.listdir(cwd):
        if f.upper().startswith(name.split(".")[0]):
            os.remove(os.path.join(cwd, f))
    subprocess.run([dbtool, "create", name] + FIELDS, cwd=cwd, check=True,
                   stdout=subprocess.DEVNULL)


def show(what, values, unit, scale=1.0):
    values = [v * scale for v in values]
    print("| %s | %.3g %s | %.3g-%.3g |" % (what, statistics.median(values), unit, min(values),
                                          max(values)))


PYDBF = """
import csv, sys, dbf
t = dbf.Table(sys.argv[1], "PARTNO C(9); FAM C(4); NOTE C(20)", dbf_type="db3", codepage="cp437")
t.open(dbf.READ_WRITE)
with open(sys.argv[2], newline="") as f:
    for row in csv.reader(f):
        t.append(tuple(row))
t.close()
"""


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("dbtool")
    ap.add_argument("old", nargs="?")
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--ten-million", action="store_true")
    ap.add_argument("--dir", default="/tmp/hv-load-bench")
    a = ap.parse_args()
    tools = [("new", os.path.abspath(a.dbtool))]
    if a.old:
        tools.append(("old", os.path.abspath(a.old)))
    d = a.dir
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(d)
    write_rows(os.path.join(d, "rows.csv"), 0, 10**6)
    write_rows(os.path.join(d, "small.csv"), 0, 10**5)
    write_rows(os.path.join(d, "one.csv"), 5 * 10**6, 1)
    with open(os.path.join(d, "pydbf.py"), "w") as f:
        f.write(PYDBF)
    times = {}
    rss = {}

    def note(key, result):
        times.setdefault(key, []).append(result[0])
        rss.setdefault(key, []).append(result[1])

    # One set of 10^6 camshafts with HG and FAM indexes per tool, for the one-row loads.
    for name, tool in tools:
        sd = os.path.join(d, "set-" + name)
        os.makedirs(sd)
        subprocess.run([tool, "create", "CAM.DBF"] + FIELDS, cwd=sd, check=True,
                       stdout=subprocess.DEVNULL)
        subprocess.run([tool, "load", "CAM.DBF", "../rows.csv"], cwd=sd, check=True,
                       stdout=subprocess.DEVNULL)
        for ix, key, n in (("HG.NDX", "PARTNO", "9"), ("FAM.NDX", "FAM", "4")):
            subprocess.run([tool, "create-index", ix, "--key", key, "--length", n], cwd=sd,
                           check=True, stdout=subprocess.DEVNULL)
        subprocess.run([tool, "reindex", "CAM.DBF", "HG.NDX", "FAM.NDX"], cwd=sd, check=True,
                       stdout=subprocess.DEVNULL)

    for r in range(a.rounds):
        for name, tool in tools:
            fresh_table(tool, d)
            note("load 10^6 " + name, run([tool, "load", "T.DBF", "rows.csv"], d))
            if name == "new":
                note("copy", run(["dd", "if=T.DBF", "of=C.DBF", "bs=1M", "conv=fsync"], d))
            if shutil.which("script"):
                # On a terminal (util-linux script gives one), where the load shows its progress.
                fresh_table(tool, d)
                note("load 10^6 on a terminal " + name,
                     run_bare(["script", "-qec", tool + " load T.DBF rows.csv", "/dev/null"], d))
            fresh_table(tool, d)
            note("load 10^5 " + name, run([tool, "load", "T.DBF", "small.csv"], d))
            sd = os.path.join(d, "set-" + name)
            for k in range(3):
                write_rows(os.path.join(d, "one.csv"), 5 * 10**6 + 10 * r + k, 1)
                note("one row " + name,
                     run([tool, "load", "CAM.DBF", "../one.csv", "HG.NDX", "FAM.NDX"], sd))
            # The same without /usr/bin/time, whose own start is in the figure above.
            for k in range(3, 6):
                write_rows(os.path.join(d, "one.csv"), 5 * 10**6 + 10 * r + k, 1)
                note("one row, no wrapper, " + name,
                     run_bare([tool, "load", "CAM.DBF", "../one.csv", "HG.NDX", "FAM.NDX"], sd))
        for f in ("Y.DBF",):
            if os.path.exists(os.path.join(d, f)):
                os.remove(os.path.join(d, f))
        note("python3-dbf 10^5", run(["/usr/bin/python3", "pydbf.py", "Y.DBF", "small.csv"], d))

    print("| what | median | range |")
    print("|---|---|---|")
    for key in times:
        show(key + " (time)", times[key], "s")
    for key in rss:
        if "no wrapper" not in key and "terminal" not in key:
            show(key + " (peak memory)", rss[key], "MiB", 1 / 1024)
    copy = statistics.median(times["copy"])
    for name, _ in tools:
        print("load 10^6 %s over the copy: %.2fx" %
              (name, statistics.median(times["load 10^6 " + name]) / copy))
        print("load 10^5 %s over python3-dbf: %.3fx time, %.2fx memory" %
              (name, statistics.median(times["load 10^5 " + name]) /
               statistics.median(times["python3-dbf 10^5"]),
               statistics.median(rss["load 10^5 " + name]) /
               statistics.median(rss["python3-dbf 10^5"])))
    if a.ten_million:
        write_rows(os.path.join(d, "big.csv"), 0, 10**7)
        fresh_table(tools[0][1], d)
        wall, peak = run([tools[0][1], "load", "T.DBF", "big.csv"], d)
        print("load 10^7 new: %.1f s, peak memory %.1f MiB, table %d bytes" %
              (wall, peak / 1024, os.path.getsize(os.path.join(d, "T.DBF"))))
    shutil.rmtree(d, ignore_errors=True)


if __name__ == "__main__":
    main()
