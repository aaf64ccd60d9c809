#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "dbase/maintenance.h"
#include "dbase/table_rewrite.h"
#include "dbtool/codec.h"
#include "dbtool/commands.h"
#include "dbtool/output.h"

namespace dbtool {

using namespace hv::dbase;

namespace {

// What reindex may mend in the table itself: only what an append that did not finish leaves
// behind, a partial record (or a whole one whose count was never written) at the very end, or a
// missing end mark. Anything else is damage that reindex refuses, so that no record is cut away.
bool OnlyAnUnfinishedAppend(const DbfTable& t, std::string& why) {
  int sum = 1;
  for (const DbfField& f : t.fields()) sum += f.length;
  if (sum != t.record_length()) {
    why = "the header's record length " + std::to_string(t.record_length()) +
          " does not match its fields (" + std::to_string(sum) + " bytes)";
    return false;
  }
  if (t.stored_count() != t.record_count()) {
    why = "the header counts " + std::to_string(t.stored_count()) + " records, the file holds " +
          std::to_string(t.record_count());
    return false;
  }
  if (t.tail_bytes() > static_cast<std::uint64_t>(t.record_length()) + 1) {
    why = std::to_string(t.tail_bytes()) +
          " bytes after the last counted record, more than an "
          "unfinished append leaves";
    return false;
  }
  return true;
}

int Reindex(int argc, char** argv) {
  Args a = Parse(argc, argv, 2, {}, {});
  if (!a.bad.empty()) return Usage("reindex", "unknown option " + a.bad);
  if (a.positional.size() < 2) return Usage("reindex", "a table and at least one index expected");
  const std::string& path = a.positional[0];
  std::unique_ptr<DbfTable> t;
  Status s = OpenTable(path, true, t);
  if (s == status::kReadOnly && Describe(path, s).find("cannot be read") == std::string::npos)
    s = OpenTable(path, false, t);
  if (s != status::kOk) return Fail(path, s);
  std::string why;
  if (!OnlyAnUnfinishedAppend(*t, why)) {
    std::cerr << "dbtool: " << path << ": " << why
              << "; reindex changes nothing in a damaged table (dbtool repair " << path
              << " mends the header, keeping a backup)\n";
    return kExitFault;
  }
  if (t->writable()) {
    // What an append that did not finish left after the last record goes first.
    bool mended = false;
    s = t->MendTail(mended);
    if (s != status::kOk) return Fail(path, s);
    if (mended)
      std::cout << path << ": an unfinished append after record " << t->record_count()
                << " was taken away\n";
  }
  // Each index is built into a new file beside the old and renamed over it when complete, so a
  // failure or a kill leaves the old index or the new one.
  for (std::size_t i = 1; i < a.positional.size(); ++i) {
    const std::string& ip = a.positional[i];
    std::unique_ptr<NdxIndex> old;
    s = OpenIndex(ip, true, old);
    if (s != status::kOk) return Fail(ip, s);
    NewFile nf;
    s = nf.Create(ip);
    if (s == status::kOk)
      s = NdxIndex::Create(nf.file(), old->expression(), old->key_length(), old->unique());
    std::unique_ptr<NdxIndex> ix;
    if (s == status::kOk) s = NdxIndex::Open(std::make_unique<BorrowedFile>(nf.file(), true), ix);
    std::uint32_t entries = 0;
    Progress progress(ip + ": reindex", t->record_count());
    if (s == status::kOk) s = ReindexTable(*t, *ix, entries);
    if (s == status::kBadField)
      return Fail(ip + ": key expression \"" + old->expression() + "\" names no field of " + path,
                  s);
    ix.reset();
    old.reset();
    if (s == status::kOk) s = nf.Commit();
    if (s != status::kOk) return Fail(ip + ": not rebuilt, the old index is unchanged", s);
    progress.Update(entries);
    std::cout << ip << ": " << entries << " entries\n";
  }
  return kExitOk;
}

}  // namespace

const Command kReindexCommand = {
    "reindex", Reindex,
    "Usage: dbtool reindex TABLE.DBF INDEX.NDX...\n"
    "Rebuilds each index from the live records of the table under its key expression, keeping\n"
    "its key length and unique flag, into a new file renamed over the old when complete. First\n"
    "takes away what an append that did not finish left after the table's last record, and\n"
    "nothing more: a table whose header does not match its fields or its size is refused\n"
    "(dbtool repair mends it). Run it while no program has the files open.\n"};

}  // namespace dbtool
