#!/usr/bin/python3
"""Loads the same inputs with two dbtool builds and compares what they leave: the bytes of every
file of the set, what they print and their exit status. For a change to the load that must not
change a byte of its results.

usage: compare_loads.py NEW-DBTOOL OLD-DBTOOL [--dir DIR] [--seed N] [--random N]"""
import argparse
import os
import random
import shutil
import subprocess
import sys

FIELDS = ["PARTNO:C:9", "NAME:C:20", "LIFT:N:6:3", "BUILT:D", "HYD:L", "LIST:M"]

# (name, input bytes, extra arguments, indexes)
CASES = [
    ("plain", b"A-1,cam one,.5,2026-01-02,T,a list\nB-2,cam two,1.25,,F,\n", [], True),
    ("header", b"PARTNO,NAME,LIFT\nA-1,x,1\nB-2,y,2\n", [], True),
    ("header reordered", b"NAME,deleted,PARTNO\nx,Y,A-1\ny,n,B-2\nz,,C-3\n", [], True),
    ("header skipped", b"a,b,c,d,e,f\nA-1,x,1,,,\n", ["--header"], False),
    ("no header", b"PARTNO,NAME,LIFT,BUILT,HYD,LIST\n", ["--no-header"], False),
    ("quotes", b'"A-1","say ""hi""",1,,,"x"\n"B,2",plain "in" mid,2,,,\n', [], True),
    ("quote then text", b'"A"-1,"ab"cd,,,,\n', [], False),
    ("embedded newlines", b'A-1,"two\nlines",,,,"list\nof\nthree"\nB-2,x,,,,"\r\n"\n', [], True),
    ("crlf", b"A-1,x,1,,,\r\nB-2,y,2,,,\r\n\r\nC-3,z,,,,\r\n", [], True),
    ("lone cr", b"A-1,x\ry,1,,,\nB-2,\r\r,,,,\n", [], False),
    ("no final newline", b"A-1,x,1,,,\nB-2,y,2,,,", [], True),
    ("last cr", b"A-1,x,1,,,\nB-2,y,2,,,\r", [], True),
    ("blank lines", b"\n\nA-1,x,,,,\n\n\nB-2,y,,,,\n\n", [], True),
    ("empty", b"", [], True),
    ("only newlines", b"\n\r\n\n", [], True),
    ("non-ascii", "A-1,café 50°,,,,½ in.\nB-2,Ωmega ñ,,,,\n".encode(), [], True),
    ("not in cp437", "A-1,price €5,,,,\n".encode(), [], True),
    ("not utf-8", b"A-1,caf\xe9,,,,\n", [], True),
    ("too long", b"A-1,123456789012345678901,,,,\n", [], True),
    ("too long non-ascii", "A-1,ééééééééééééééééééééé,,,,\n".encode(), [], True),
    ("fits non-ascii", "A-1,éééééééééééééééééééé,,,,\n".encode(), [], True),
    ("too long and bad char", "A-1,€2345678901234567890123,,,,\n".encode(), [], True),
    ("numbers", b"A-1,,-1.5,,,\nB-2,,007,,,\nC-3,, 2.100 ,,,\nD-4,,+.5,,,\n", [], True),
    ("bad number", b"A-1,,1.2345,,,\n", [], True),
    ("wide number", b"A-1,,12345.6,,,\n", [], True),
    ("not a number", b"A-1,,1e3,,,\n", [], True),
    ("dates", b"A-1,,,20260102,,\nB-2,,,2024-02-29,,\nC-3,,, ,,\n", [], True),
    ("bad date", b"A-1,,,2023-02-29,,\n", [], True),
    ("logicals", b"A-1,,,,yes,\nB-2,,,,No,\nC-3,,,,?,\nD-4,,,,t,\n", [], True),
    ("bad logical", b"A-1,,,,maybe,\n", [], True),
    ("memo end mark", b"A-1,,,,,a\x1ab\n", [], True),
    ("columns", b"A-1,x,1,,,\nB-2,y\n", [], True),
    ("unclosed", b'A-1,"x,1,,,\nB-2,y,2,,,\n', [], True),
    ("unclosed first", b'"A-1,x,1,,,\n', [], True),
    ("deleted column bad", b"DELETED,PARTNO\nX,A-1\n", [], True),
    ("duplicate key", b"A-1,,,,,\nB-2,,,,,\nA-1,,,,,\n", [], True),
    ("key already there", b"Z-9,,,,,\n", [], True),
    ("raw", b"A-1,caf\xe9 \x82,,,,\xff\n", ["--raw"], True),
    ("latin1", b"A-1,caf\xe9,,,,r\xe9sum\xe9\n", ["--encoding", "latin1"], True),
    ("bom", b"\xef\xbb\xbfA-1,x,,,,\n", [], True),
    ("replace", b"Z-9,again,,,,old list\nY-8,new,,,,\n", ["--replace"], True),
    ("json", b'[{"PARTNO":"A-1","LIFT":1.5,"HYD":true,"LIST":"l"},{"PARTNO":"B-2"}]', [], True),
    ("json bad", b'[{"PARTNO":"A-1"},{"NOPE":1}]', [], True),
    ("jsonl", b'{"PARTNO":"A-1","BUILT":"2026-01-02"}\n\n{"PARTNO":"B-2","LIFT":2}\n', [], True),
]


def bad_row_cases(rng):
    """Large inputs (past one write batch) with a bad row at the start, the middle or the end."""
    out = []
    rows = [b"R-%06d,row %d,%d.5,2026-01-%02d,%s,%s\n" % (i, i, i % 99, i % 28 + 1,
                                                          b"TF"[i % 2:i % 2 + 1],
                                                          b"list %d" % i if i % 7 == 0 else b"")
            for i in range(60000)]
    for where in ("start", "middle", "end"):
        at = {"start": 0, "middle": len(rows) // 2, "end": len(rows) - 1}[where]
        for bad in (b"R-X,,not,,,\n", b"R-000003,dup,,,,\n", b"R-Y,,,,,\"open\n"):
            body = rows[:at] + [bad] + rows[at + 1:]
            out.append(("bad %s %s" % (where, bad[:8].decode()), b"".join(body), [], True))
    out.append(("large good", b"".join(rows), [], True))
    # Random texts of the characters that mean something to CSV.
    alphabet = [b",", b'"', b"\n", b"\r", b"a", b"b", b" ", "é".encode(), b"1", b"."]
    for n in range(random_count):
        text = b"".join(rng.choice(alphabet) for _ in range(rng.randint(0, 200)))
        out.append(("random %d" % n, text, [], False))
    return out


def run(tool, d, args, stdin=None):
    p = subprocess.run([tool] + args, cwd=d, stdin=stdin, stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE)
    return p.returncode, p.stdout, p.stderr


def make_set(tool, d, indexes):
    os.makedirs(d)
    run(tool, d, ["create", "T.DBF"] + FIELDS)
    names = []
    if indexes:
        run(tool, d, ["create-index", "U.NDX", "--key", "PARTNO", "--length", "9", "--unique"])
        run(tool, d, ["create-index", "N.NDX", "--key", "NAME", "--length", "20"])
        names = ["U.NDX", "N.NDX"]
    with open(os.path.join(d, "old.csv"), "wb") as f:
        f.write(b"Z-9,there,,,,old list\n")
    run(tool, d, ["load", "T.DBF", "old.csv"] + names)
    return names


def snapshot(d):
    return {f: open(os.path.join(d, f), "rb").read() for f in sorted(os.listdir(d))
            if f.upper().split(".")[-1] in ("DBF", "DBT", "NDX", "LOADING")}


def main():
    global random_count
    ap = argparse.ArgumentParser()
    ap.add_argument("new")
    ap.add_argument("old")
    ap.add_argument("--dir", default="/tmp/hv-compare-loads")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--random", type=int, default=200)
    a = ap.parse_args()
    a.new, a.old = os.path.abspath(a.new), os.path.abspath(a.old)
    random_count = a.random
    rng = random.Random(a.seed)
    shutil.rmtree(a.dir, ignore_errors=True)
    differ = 0
    cases = CASES + bad_row_cases(rng)
    for n, (name, text, extra, indexed) in enumerate(cases):
        ext = ".jsonl" if name.startswith("jsonl") else ".json" if name.startswith("json") else ".csv"
        for how in ("file", "stdin"):
            results = []
            for tool in (a.new, a.old):
                d = os.path.join(a.dir, "%d-%s-%s" % (n, how, "new" if tool == a.new else "old"))
                names = make_set(tool, d, indexed)
                with open(os.path.join(d, "in" + ext), "wb") as f:
                    f.write(text)
                if how == "file":
                    r = run(tool, d, ["load", "T.DBF", "in" + ext] + names + extra)
                else:
                    fmt = ["--format", ext[1:]]
                    with open(os.path.join(d, "in" + ext), "rb") as f:
                        r = run(tool, d, ["load", "T.DBF", "-"] + names + extra + fmt, stdin=f)
                results.append((r, snapshot(d)))
            if results[0] != results[1]:
                differ += 1
                (rn, sn), (ro, so) = results
                print("DIFFERENT: %s (%s)" % (name, how))
                if rn != ro:
                    print("  new: %r\n  old: %r" % (rn, ro))
                for f in sorted(set(sn) | set(so)):
                    if sn.get(f) != so.get(f):
                        print("  %s differs" % f)
    print("%d cases, each from a file and from stdin: %d differ" % (len(cases), differ))
    shutil.rmtree(a.dir, ignore_errors=True)
    return 1 if differ else 0


random_count = 0

if __name__ == "__main__":
    sys.exit(main())
