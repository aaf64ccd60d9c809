#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "dbase/maintenance.h"
#include "dbtool/codec.h"
#include "dbtool/commands.h"

namespace dbtool {

using namespace hv::dbase;

namespace {

int Load(int argc, char** argv) {
  Args a = Parse(argc, argv, 2, {"--header"}, {"--memo"});
  if (!a.bad.empty()) return Usage("load", "unknown option " + a.bad);
  if (a.positional.size() != 2) return Usage("load", "a table and a CSV file expected");
  const std::string& path = a.positional[0];
  std::ifstream in(a.positional[1], std::ios::binary);
  if (!in) {
    std::cerr << "dbtool: " << a.positional[1] << ": cannot be read\n";
    return kExitFault;
  }
  std::stringstream buf;
  buf << in.rdbuf();
  std::vector<std::vector<std::string>> rows;
  std::vector<int> lines;
  if (!ParseCsv(buf.str(), rows, lines)) {
    std::cerr << "dbtool: " << a.positional[1] << ": unclosed quote\n";
    return kExitFault;
  }
  std::unique_ptr<DbfTable> t;
  Status s = OpenTable(path, true, t);
  if (s != status::kOk) return Fail(path, s);
  std::unique_ptr<MemoFile> memo;
  if (t->has_memo_fields()) {
    const std::string mp = a.Has("--memo") ? a.Get("--memo") : MemoNameFor(path);
    s = OpenMemo(mp, true, memo);
    if (s != status::kOk) return Fail(mp, s);
  }
  const auto& fields = t->fields();
  // Every row is checked before anything is written.
  const std::size_t first = a.Has("--header") ? 1 : 0;
  for (std::size_t r = first; r < rows.size(); ++r) {
    if (rows[r].size() != fields.size()) {
      std::cerr << "dbtool: " << a.positional[1] << " line " << lines[r] << ": " << rows[r].size()
                << " columns, the table has " << fields.size() << " fields\n";
      return kExitFault;
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].type != 'M' && rows[r][i].size() > static_cast<std::size_t>(fields[i].length)) {
        std::cerr << "dbtool: " << a.positional[1] << " line " << lines[r] << ": \"" << rows[r][i]
                  << "\" is longer than field " << fields[i].name << " (" << fields[i].length
                  << ")\n";
        return kExitFault;
      }
      if (fields[i].type == 'M' && rows[r][i].find('\x1A') != std::string::npos) {
        std::cerr << "dbtool: " << a.positional[1] << " line " << lines[r]
                  << ": memo text holds character 26\n";
        return kExitFault;
      }
    }
  }
  const DbfDate today = DbfTable::Today();
  std::uint32_t loaded = 0;
  for (std::size_t r = first; r < rows.size(); ++r) {
    std::string rec(static_cast<std::size_t>(t->record_length()), ' ');
    for (std::size_t i = 0; i < fields.size(); ++i) {
      std::string v = rows[r][i];
      if (fields[i].type == 'M') {
        if (v.empty()) continue;
        std::uint32_t block = 0;
        s = memo->Append(v, block);
        if (s != status::kOk) return Fail(MemoNameFor(path), s);
        v = MemoListNumber(block);
      }
      rec.replace(fields[i].offset, v.size(), v);
    }
    std::uint32_t n = 0;
    s = t->AppendRecord(rec, today, n);
    if (s != status::kOk) return Fail(path, s);
    ++loaded;
  }
  if (memo && (s = memo->Sync()) != status::kOk) return Fail(MemoNameFor(path), s);
  if ((s = t->Sync()) != status::kOk) return Fail(path, s);
  std::cout << path << ": " << loaded << " records loaded\n";
  return kExitOk;
}

}  // namespace

const Command kLoadCommand = {
    "load", Load,
    "Usage: dbtool load TABLE.DBF FILE.CSV [--header] [--memo FILE.DBT]\n"
    "Appends one record per CSV row (RFC 4180: commas, double quotes, LF or CRLF), columns in\n"
    "field order. --header skips the first row. Texts shorter than their field are padded with\n"
    "blanks; longer ones are an error. Memo columns are written to the memo file (empty = no\n"
    "memo). Rebuild the table's indexes afterwards with dbtool reindex.\n"};

}  // namespace dbtool
