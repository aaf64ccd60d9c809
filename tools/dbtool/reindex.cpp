/*
 * Rebuilds index files from a table, and mends a table header that no longer fits its fields or
 * its file, as two separate commands. Both take their arguments through Parse and Resolved, report
 * failures through Fail and return the exit code. Reindex refuses a table with a layout fault;
 * Repair mends such a header, after which the indexes have to be rebuilt with Reindex. The
 * constants at the end tie each function to its command name and help text.
 */
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "dbase/maintenance.h"
#include "dbtool/codec.h"
#include "dbtool/commands.h"
#include "dbtool/output.h"

namespace dbtool {

using namespace hv::dbase;

namespace {

int Reindex(int argc, char** argv) {
  // Parsing starts at 2, behind the program and command names. Both option lists are empty, so an
  // argument such as --force ends up in a.bad.
  Args a = Parse(argc, argv, 2, {}, {});
  if (!a.bad.empty()) return Usage("reindex", "unknown option " + a.bad);
  if (a.positional.size() < 2) return Usage("reindex", "a table and at least one index expected");
  const std::string path = Resolved(a.positional[0]);
  std::unique_ptr<DbfTable> t;
  Status s = OpenTable(path, true, t);
  // Only MendTail writes to the table here, so a table that may not be written is opened for
  // reading and its indexes can still be rebuilt.
  if (s == status::kReadOnly) s = OpenTable(path, false, t);
  if (s != status::kOk) return Fail(path, s);
  // Reindex mends in the table only what an append that did not finish leaves; a header that
  // does not match the fields or the file is refused, so that no record is cut away.
  const std::string fault = t->LayoutFault();
  if (!fault.empty()) {
    std::cerr << "dbtool: " << path << ": " << fault
              << "; reindex changes nothing in a damaged table (dbtool repair " << path
              << " mends the header, keeping a backup)\n";
    return kExitFault;
  }
  if (t->writable()) {
    bool mended = false;
    // The tail is mended before the first index is built, so that the indexes are made from the
    // mended table.
    s = t->MendTail(mended);
    if (s != status::kOk) return Fail(path, s);
    if (mended)
      std::cout << path << ": an unfinished append after record " << t->record_count()
                << " was taken away\n";
  }
  // Each index is built into a new file beside the old and renamed over it when complete, so a
  // failure or a kill leaves the old index or the new one.
  for (std::size_t i = 1; i < a.positional.size(); ++i) {
    // The first index that fails ends the run: if the second of three fails, the first stays
    // rebuilt and the third is not touched.
    const std::string ip = Resolved(a.positional[i]);
    std::uint32_t entries = 0;
    {
      Progress progress(ip + ": reindex", t->record_count());
      s = ReindexFile(*t, ip, entries);
      if (s == status::kOk) progress.Update(entries);
    }
    if (s == status::kBadField) {
      std::string what = ip;
      what.append(": its key expression names no field of ").append(path);
      return Fail(what, s);
    }
    if (s != status::kOk) return Fail(ip + ": not rebuilt, the old index is unchanged", s);
    std::cout << ip << ": " << entries << " entries\n";
  }
  return kExitOk;
}

int Repair(int argc, char** argv) {
  Args a = Parse(argc, argv, 2, {}, {});
  if (!a.bad.empty()) return Usage("repair", "unknown option " + a.bad);
  if (a.positional.size() != 1) return Usage("repair", "one table expected");
  const std::string path = Resolved(a.positional[0]);
  std::vector<std::string> changes;
  std::string backup;
  // On kOk an empty changes list means that the header already fitted, so repairing a table twice
  // succeeds both times and the second run names no change.
  const Status s = RepairTableHeader(path, changes, backup);
  if (s != status::kOk) return Fail(path + ": not repaired, nothing was changed", s);
  if (changes.empty()) {
    std::cout << path << ": the header matches the fields and the file; nothing to repair\n";
    return kExitOk;
  }
  for (const std::string& c : changes) std::cout << path << ": " << c << "\n";
  std::cout << "The table as it was is kept as " << backup
            << ". Rebuild its indexes now: dbtool reindex " << path << " INDEX.NDX...\n";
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

const Command kRepairCommand = {
    "repair", Repair,
    "Usage: dbtool repair TABLE.DBF\n"
    "Mends a header that does not match the table's fields or its file, where the fields allow\n"
    "it: the record length, the header length, the record count (the whole records the file\n"
    "holds) and the end mark. A copy of the table as it was is written beside it first\n"
    "(TABLE.DBF.bak); every change is named. Rebuild the indexes afterwards (dbtool reindex).\n"};

}  // namespace dbtool
