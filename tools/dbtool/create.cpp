#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "dbase/key_expression.h"
#include "dbtool/codec.h"
#include "dbtool/commands.h"

namespace dbtool {

using namespace hv::dbase;

namespace {

Status CreateFile(const std::string& path, bool force, std::unique_ptr<File>& f) {
  if (!force && Exists(path)) return status::kDuplicateEntry;
  return OpenPosixFile(path, true, true, f);
}

int CreateFailed(const std::string& path, Status s) {
  if (s == status::kDuplicateEntry) {
    std::cerr << "dbtool: " << path << ": exists already (--force to overwrite)\n";
    return kExitFault;
  }
  return Fail(path, s);
}

int Create(int argc, char** argv) {
  Args a = Parse(argc, argv, 2, {"--force"}, {"--memo"});
  if (!a.bad.empty()) return Usage("create", "unknown option " + a.bad);
  if (a.positional.size() < 2) return Usage("create", "a table and at least one field expected");
  std::vector<DbfField> fields;
  for (std::size_t i = 1; i < a.positional.size(); ++i) {
    const std::string& field_text = a.positional[i];
    DbfField f;
    std::vector<std::string> parts;
    std::stringstream ss(field_text);
    for (std::string p; std::getline(ss, p, ':');) parts.push_back(p);
    if (parts.size() < 2 || parts[1].size() != 1) return Usage("create", "bad field " + field_text);
    f.name = parts[0];
    f.type = static_cast<char>(std::toupper(static_cast<unsigned char>(parts[1][0])));
    if (f.type == 'M' && parts.size() == 2) {
      f.length = 10;
    } else if (f.type == 'C' && parts.size() == 3) {
      try {
        f.length = std::stoi(parts[2]);
      } catch (...) {
        return Usage("create", "bad width in " + field_text);
      }
    } else {
      return Usage("create", "bad field " + field_text + " (NAME:C:WIDTH or NAME:M)");
    }
    fields.push_back(f);
  }
  const std::string& path = a.positional[0];
  std::unique_ptr<File> f;
  {
    MemFile probe;  // field rules checked before any file is touched
    Status s = DbfTable::Create(probe, fields, DbfTable::Today());
    if (s != status::kOk) {
      std::cerr << "dbtool: fields: names of 1-10 letters, digits or '_', unique; C widths 1-254\n";
      return kExitUsage;
    }
  }
  Status s = CreateFile(path, a.Has("--force"), f);
  if (s != status::kOk) return CreateFailed(path, s);
  s = DbfTable::Create(*f, fields, DbfTable::Today());
  if (s != status::kOk) return Fail(path, s);
  bool memo = false;
  for (auto& fd : fields) memo |= fd.type == 'M';
  if (memo) {
    const std::string mp = a.Has("--memo") ? a.Get("--memo") : MemoNameFor(path);
    std::unique_ptr<File> mf;
    s = CreateFile(mp, a.Has("--force"), mf);
    if (s != status::kOk) return CreateFailed(mp, s);
    s = MemoFile::Create(*mf);
    if (s != status::kOk) return Fail(mp, s);
  }
  return kExitOk;
}

int CreateIndex(int argc, char** argv) {
  Args a = Parse(argc, argv, 2, {"--unique", "--force"}, {"--key", "--length", "--table"});
  if (!a.bad.empty()) return Usage("create-index", "unknown option " + a.bad);
  if (a.positional.size() != 1 || !a.Has("--key"))
    return Usage("create-index", "an index and --key expected");
  const std::string expr = KeyExpression::Normalize(a.Get("--key"));
  int length = 0;
  if (a.Has("--table")) {
    std::unique_ptr<DbfTable> t;
    Status s = OpenTable(a.Get("--table"), false, t);
    if (s != status::kOk) return Fail(a.Get("--table"), s);
    KeyExpression ke;
    if (KeyExpression::Parse(expr, *t, ke) != status::kOk)
      return Usage("create-index", "the key expression names no field of the table");
    length = ke.natural_length();
  }
  if (a.Has("--length")) {
    try {
      length = std::stoi(a.Get("--length"));
    } catch (...) {
      return Usage("create-index", "bad --length");
    }
  }
  if (length < 1 || length > kNdxMaxKeyLength)
    return Usage("create-index", "key length 1 to 100 expected (--length, or --table)");
  std::unique_ptr<File> f;
  Status s = CreateFile(a.positional[0], a.Has("--force"), f);
  if (s != status::kOk) return CreateFailed(a.positional[0], s);
  s = NdxIndex::Create(*f, expr, length, a.Has("--unique"));
  if (s != status::kOk) return Fail(a.positional[0], s);
  return kExitOk;
}

int CreateMemo(int argc, char** argv) {
  Args a = Parse(argc, argv, 2, {"--force"}, {});
  if (!a.bad.empty()) return Usage("create-memo", "unknown option " + a.bad);
  if (a.positional.size() != 1) return Usage("create-memo", "one memo file expected");
  std::unique_ptr<File> f;
  Status s = CreateFile(a.positional[0], a.Has("--force"), f);
  if (s != status::kOk) return CreateFailed(a.positional[0], s);
  s = MemoFile::Create(*f);
  return s == status::kOk ? kExitOk : Fail(a.positional[0], s);
}

}  // namespace

const Command kCreateCommand = {
    "create", Create,
    "Usage: dbtool create TABLE.DBF FIELD...\n"
    "FIELD is NAME:C:WIDTH (text, 1-254) or NAME:M (memo). Names have 1 to 10 letters, digits or\n"
    "'_'. A table with a memo field also gets an empty TABLE.DBT (--memo FILE.DBT to name it).\n"
    "Existing files are not overwritten unless --force.\n"};
const Command kCreateIndexCommand = {
    "create-index", CreateIndex,
    "Usage: dbtool create-index INDEX.NDX --key EXPR [--length N] [--unique] [--table TABLE.DBF]\n"
    "Creates an empty index for the key expression. --length is the key length (1-100); without\n"
    "it the length is the sum of the fields' widths, which needs --table. Existing files are\n"
    "not overwritten unless --force. Example: dbtool create-index HG.NDX --key PARTNO --length "
    "9\n"};
const Command kCreateMemoCommand = {
    "create-memo", CreateMemo,
    "Usage: dbtool create-memo FILE.DBT\n"
    "Creates an empty memo file. Existing files are not overwritten unless --force.\n"};

}  // namespace dbtool
