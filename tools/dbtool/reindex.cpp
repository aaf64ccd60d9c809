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

int Reindex(int argc, char** argv) {
  Args a = Parse(argc, argv, 2, {}, {});
  if (!a.bad.empty()) return Usage("reindex", "unknown option " + a.bad);
  if (a.positional.size() < 2) return Usage("reindex", "a table and at least one index expected");
  std::unique_ptr<DbfTable> t;
  Status s = OpenTable(a.positional[0], true, t);
  if (s == status::kReadOnly) s = OpenTable(a.positional[0], false, t);
  if (s != status::kOk) return Fail(a.positional[0], s);
  if (t->writable()) {
    // What an append that did not finish left after the last record goes first.
    bool mended = false;
    s = t->MendTail(mended);
    if (s != status::kOk) return Fail(a.positional[0], s);
    if (mended)
      std::cout << a.positional[0] << ": end of the file mended after " << t->record_count()
                << " records\n";
  }
  for (std::size_t i = 1; i < a.positional.size(); ++i) {
    std::unique_ptr<NdxIndex> ix;
    s = OpenIndex(a.positional[i], true, ix);
    if (s != status::kOk) return Fail(a.positional[i], s);
    std::uint32_t entries = 0;
    s = ReindexTable(*t, *ix, entries);
    if (s == status::kBadField)
      return Fail(a.positional[i] + ": key expression \"" + ix->expression() + "\"", s);
    if (s != status::kOk) return Fail(a.positional[i], s);
    std::cout << a.positional[i] << ": " << entries << " entries\n";
  }
  return kExitOk;
}

}  // namespace

const Command kReindexCommand = {
    "reindex", Reindex,
    "Usage: dbtool reindex TABLE.DBF INDEX.NDX...\n"
    "Rebuilds each index from the live records of the table under its key expression, keeping\n"
    "its key length and unique flag. First cuts what an append that did not finish left after\n"
    "the table's last record. Run it while no program has the files open.\n"};

}  // namespace dbtool
