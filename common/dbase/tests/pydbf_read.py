"""Reads a table with python3-dbf (or, with --dbfread, with dbfread) and prints the canonical dump
of xbase_read.pl: "deleted<TAB>field<TAB>..." per record. dbfread gives the live records only."""
import sys


def clean(v):
    if v is None:
        return ""
    if isinstance(v, bytes):
        v = v.decode("cp437")
    v = str(v).rstrip()
    return v.replace("\r", "\\r").replace("\n", "\\n")


class Out:
    """Writes the dump back in code page 437, the bytes the files hold."""

    def write(self, text):
        sys.stdout.buffer.write(text.encode("cp437"))


def main():
    args = sys.argv[1:]
    out = Out()
    if args[0] == "--dbfread":
        import dbfread
        table = dbfread.DBF(args[1], encoding="cp437", char_decode_errors="strict")
        for rec in table:
            out.write("\t".join(["0"] + [clean(v) for v in rec.values()]) + "\n")
        return
    import dbf
    table = dbf.Table(args[0])
    table.open(dbf.READ_ONLY)
    for rec in table:
        values = [clean(rec[i]) for i in range(len(table.field_names))]
        out.write("\t".join(["1" if dbf.is_deleted(rec) else "0"] + values) + "\n")
    table.close()


main()
