"""Writes Y.DBF and Y.DBT with python3-dbf as a dBASE III table: N records of NAME C(12), CODE C(4),
NOTE M, record 4 deleted. Prints what it wrote in the canonical dump form."""
import os
import sys

import dbf

n = int(sys.argv[1]) if len(sys.argv) > 1 else 40
for f in ("Y.DBF", "Y.DBT"):
    if os.path.exists(f):
        os.remove(f)
table = dbf.Table("Y.DBF", "NAME C(12); CODE C(4); NOTE M", dbf_type="db3", codepage="cp437")
table.open(dbf.READ_WRITE)
for i in range(n):
    name = "Y%05d" % ((i * 7919) % 100000)
    code = "%d" % (i % 7)
    note = "" if i % 3 == 0 else "python memo %d %s\nsecond line" % (i, "y" * ((i * 37) % 900))
    table.append((name, code, note))
    shown = note.replace("\n", "\\n")
    sys.stdout.buffer.write(("\t".join(["1" if i == 3 else "0", name, code, shown]) + "\n").encode("cp437"))
dbf.delete(table[3])
table.close()
