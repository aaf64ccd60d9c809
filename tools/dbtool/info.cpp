/*
 * Prints a readable summary of one table, memo file or index, opened read-only. Info resolves the
 * name, picks the kind by extension and hands over to one of three printers, which open the file,
 * report a failure to do so, and write labelled lines to stdout. Where a header count can disagree
 * with the one in use, both are shown.
 */
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "dbtool/codec.h"
#include "dbtool/commands.h"

namespace dbtool {

using namespace hv::dbase;

namespace {

int InfoTable(const std::string& path) {
  std::unique_ptr<DbfTable> t;
  Status s = OpenTable(path, false, t);
  if (s != status::kOk) return Fail(path, s);
  char v[8];
  std::snprintf(v, sizeof v, "0x%02X", t->version());
  std::cout << "table        " << path << "\n"
            << "version      " << v << (t->version() == kDbfVersionMemo ? " (with memo file)" : "")
            << "\n"
            << "last update  " << DateText(t->last_update()) << "\n"
            << "records      " << t->record_count();
  // The stored count appears only when it differs, so an agreeing header prints one number.
  if (t->stored_count() != t->record_count())
    std::cout << " (header says " << t->stored_count() << ")";
  std::cout << "\nheader       " << t->header_length() << " bytes\n"
            << "record       " << t->record_length() << " bytes\n"
            << "file         " << t->file_size() << " bytes\n"
            << "fields       " << t->fields().size() << "\n";
  int n = 0;
  for (const DbfField& f : t->fields()) {
    // snprintf cuts a row that would exceed the buffer instead of overrunning it; widen the buffer
    // if columns are added.
    char line[96];
    std::snprintf(line, sizeof line, "  %3d  %-10s  %c  %3d  %2d  offset %d\n", ++n, f.name.c_str(),
                  f.type, f.length, f.decimals, f.offset);
    std::cout << line;
  }
  return kExitOk;
}

int InfoMemo(const std::string& path) {
  std::unique_ptr<MemoFile> m;
  Status s = OpenMemo(path, false, m);
  if (s != status::kOk) return Fail(path, s);
  std::cout << "memo file    " << path << "\n"
            << "next free    " << m->next_free();
  if (m->stored_next_free() != m->next_free())
    std::cout << " (header says " << m->stored_next_free() << ")";
  // Rounds up, so a partial last block counts: with blocks of 512 bytes, a file of 1025 bytes has
  // 3.
  std::cout << "\nblocks       " << (m->file_size() + kMemoBlock - 1) / kMemoBlock << " of "
            << kMemoBlock << " bytes\n"
            << "file         " << m->file_size() << " bytes\n";
  return kExitOk;
}

// Counts entries by walking the whole index, so the time grows with its size.
int InfoIndex(const std::string& path) {
  std::unique_ptr<NdxIndex> ix;
  Status s = OpenIndex(path, false, ix);
  if (s != status::kOk) return Fail(path, s);
  std::uint64_t entries = 0;
  std::vector<std::string> faults;
  // The status tells whether the walk could be carried out; faults collects what it found wrong on
  // the way.
  s = ix->Walk([&](const NdxEntry&) { ++entries; }, faults);
  if (s != status::kOk) return Fail(path, s);
  int depth = 0;
  // A failed depth is not fatal: it prints as "?" and the other lines still appear.
  Status ds = ix->Depth(depth);
  std::cout << "index        " << path << "\n"
            << "expression   " << ix->expression() << "\n"
            << "key length   " << ix->key_length() << " (character)\n"
            << "entry size   " << ix->entry_size() << "\n"
            << "keys a page  " << ix->keys_per_page() << "\n"
            << "unique       " << (ix->unique() ? "yes" : "no") << "\n"
            << "root page    " << ix->root() << "\n"
            << "pages        " << ix->page_count() << "\n"
            << "depth        " << (ds == status::kOk ? std::to_string(depth) : "?") << "\n"
            << "entries      " << entries << "\n";
  for (const auto& f : faults) std::cout << "fault: " << f << "\n";
  // Faults are listed after the summary and turn the exit code into kExitFault, so scripts can
  // notice them.
  return faults.empty() ? kExitOk : kExitFault;
}

// The extension is compared without regard to case, on the resolved name. Any name not ending in
// .dbt or .ndx is tried as a table.
int Info(int argc, char** argv) {
  Args a = Parse(argc, argv, 2, {}, {});
  if (!a.bad.empty()) return Usage("info", "unknown option " + a.bad);
  if (a.positional.size() != 1) return Usage("info", "one file expected");
  const std::string path = Resolved(a.positional[0]);
  if (EndsWithNoCase(path, ".dbt")) return InfoMemo(path);
  if (EndsWithNoCase(path, ".ndx")) return InfoIndex(path);
  return InfoTable(path);
}

}  // namespace

// The help text states how the kind is chosen, so keep it in step with Info.
const Command kInfoCommand = {
    "info", Info,
    "Usage: dbtool info FILE\n"
    "Shows the header, fields and counts of a table (.DBF), memo file (.DBT) or index (.NDX);\n"
    "the kind is taken from the name's extension.\n"};

}  // namespace dbtool
