#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "dbase/maintenance.h"
#include "dbtool/codec.h"
#include "dbtool/commands.h"

namespace dbtool {

using namespace hv::dbase;

namespace {

int Dump(int argc, char** argv) {
  Args a = Parse(argc, argv, 2, {"--deleted", "--raw"}, {"--memo"});
  if (!a.bad.empty()) return Usage("dump", "unknown option " + a.bad);
  if (a.positional.size() != 1) return Usage("dump", "one table expected");
  const std::string& path = a.positional[0];
  std::unique_ptr<DbfTable> t;
  Status s = OpenTable(path, false, t);
  if (s != status::kOk) return Fail(path, s);
  std::unique_ptr<MemoFile> memo;
  if (t->has_memo_fields()) {
    const std::string mp = a.Has("--memo") ? a.Get("--memo") : MemoNameFor(path);
    s = OpenMemo(mp, false, memo);
    if (s != status::kOk) return Fail(mp, s);
  }
  const bool deleted = a.Has("--deleted"), raw = a.Has("--raw");
  std::string out;
  if (deleted) out += "DELETED,";
  for (std::size_t i = 0; i < t->fields().size(); ++i)
    out += (i ? "," : "") + CsvField(t->fields()[i].name);
  out += "\n";
  int memo_failures = 0;
  std::string text;
  s = ForEachRecord(*t, [&](std::uint32_t n, std::string_view rec) {
    if (rec[0] == '*' && !deleted) return;
    const std::size_t line_start = out.size();
    if (deleted) out += rec[0] == '*' ? "Y," : "N,";
    for (std::size_t i = 0; i < t->fields().size(); ++i) {
      const DbfField& f = t->fields()[i];
      std::string_view v = rec.substr(f.offset, f.length);
      if (i) out += ",";
      std::uint32_t block = 0;
      if (f.type == 'M' && memo && ParseListNumber(v, block)) {
        Status ms = memo->Read(block, text);
        if (ms != status::kOk) {
          std::cerr << "dbtool: record " << n << " field " << f.name << ": memo " << block << ": "
                    << StatusText(ms) << "\n";
          ++memo_failures;
          text.clear();
        }
        out += CsvField(text);
      } else if (f.type == 'M') {
        out += "";
      } else {
        out += CsvField(raw ? std::string(v) : Trimmed(v));
      }
    }
    // A record that is one empty field is written as "", so that it is not an empty line, which
    // a reader skips.
    if (out.size() == line_start) out += "\"\"";
    out += "\n";
    if (out.size() > (1 << 16)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  });
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
  if (s != status::kOk) return Fail(path, s);
  return memo_failures ? kExitFault : kExitOk;
}

}  // namespace

const Command kDumpCommand = {
    "dump", Dump,
    "Usage: dbtool dump TABLE.DBF [--memo FILE.DBT] [--deleted] [--raw]\n"
    "Writes the records as CSV on stdout: a header line of field names, then one line per\n"
    "record, memo fields replaced by their texts. Trailing blanks are cut unless --raw.\n"
    "--deleted also writes deleted records, with a first column DELETED (Y or N).\n"};

}  // namespace dbtool
