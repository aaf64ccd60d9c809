// Tables written whole, for the tools: a new table of any of the dBASE III field types, an empty
// table laid out like another, and a packed copy of a table (its live records only, with only the
// memo texts they point at). Each writes into files the caller has made beside the old ones, so
// the caller can sync and rename them over the old files when all is written.
//
// BorrowedFile lets a layer object work on a File it does not own, optionally without taking the
// lock: a tool that holds the exclusive lock through another open of the file reads through it
// without waiting on its own lock.
//
// HeldLocks keeps the exclusive locks of the files of one change for the whole of it, so that no
// other program of the suite writes in between (a load's rollback, a pack's renames).
//
// A pack replaces several files that only make sense together (a table, its memo file, its
// indexes), and no system call renames two files at once. So the renames are journaled: when
// every new file is complete and synced, a journal beside the table (TABLE.packing) names each
// rename in order, the renames follow, and the journal goes last. A pack stopped on the way (a
// kill, a crash) leaves the journal; FinishPack does the renames still to do, so the set is the
// old one (no journal) or the new one, never the table of one and the memo file of the other.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dbase/dbf_table.h"
#include "dbase/memo_file.h"

namespace hv::dbase {

class BorrowedFile : public File {
 public:
  BorrowedFile(File& inner, bool locks) : inner_(inner), locks_(locks) {}
  Status ReadAt(std::uint64_t offset, void* buffer, std::size_t n, std::size_t& got) override {
    return inner_.ReadAt(offset, buffer, n, got);
  }
  Status WriteAt(std::uint64_t offset, const void* buffer, std::size_t n) override {
    return inner_.WriteAt(offset, buffer, n);
  }
  Status Size(std::uint64_t& size) override { return inner_.Size(size); }
  Status Truncate(std::uint64_t size) override { return inner_.Truncate(size); }
  Status Sync() override { return inner_.Sync(); }
  Status Lock(LockKind kind) override { return locks_ ? inner_.Lock(kind) : status::kOk; }
  Status Unlock() override { return locks_ ? inner_.Unlock() : status::kOk; }
  bool Writable() const override { return inner_.Writable(); }
  bool Replaced() override { return inner_.Replaced(); }
  bool Stamp(FileStamp& stamp) override { return inner_.Stamp(stamp); }

 private:
  File& inner_;
  bool locks_;
};

// Exclusive locks on files by name, taken one after the other in the order given (every writer
// of the suite takes a set in one order: the table, its memo file, then its indexes), each within
// `patience` (a program's own operations hold a lock for a moment only), and all released when
// this object goes. A lock is the system's lock of an open file (flock) that every reader and
// writer of the suite takes per operation: a layer object on one of these files must reach it
// through a BorrowedFile that does not lock, or it would wait on these locks.
class HeldLocks {
 public:
  explicit HeldLocks(std::chrono::milliseconds patience = std::chrono::milliseconds(500))
      : patience_(patience) {}
  ~HeldLocks() { Release(); }
  HeldLocks(const HeldLocks&) = delete;
  HeldLocks& operator=(const HeldLocks&) = delete;
  // kLocked when another program holds a lock on the file for longer than the patience (then
  // every lock taken so far is let go, so that the other program can finish); kNotFound when
  // there is no such file; kExists when it is a file already held here (named twice).
  Status Take(const std::string& path);
  void Release();

 private:
  std::chrono::milliseconds patience_;
  std::vector<int> fds_;
};

// One rename of a pack: the complete new file `from` takes the name `to`.
struct PackRename {
  std::string from, to;
};

// The journal of the pack of the table at `table_path`: TABLE.packing beside it.
std::string PackJournalPath(const std::string& table_path);

// Puts the new files in place: writes the journal naming the renames (whole and synced), makes
// them in order (each folder synced after its rename), and removes the journal. after_step(n) is
// called after each step: 1 the journal written, 2 to renames.size() + 1 each rename, then the
// journal removed. A status other than kOk after the journal was written leaves the journal for
// FinishPack. The caller holds the files' locks.
Status PutPackInPlace(const std::string& table_path, const std::vector<PackRename>& renames,
                      const std::function<void(int)>& after_step = {});

// The renames a stopped pack of the table still has to make, in words ("T.DBF.new is to replace
// T.DBF"), in order; false when no pack of the table was stopped.
bool PackUnfinished(const std::string& table_path, std::vector<std::string>& remaining);

// Finishes a pack of the table that was stopped after it began to put its new files in place:
// makes the renames its journal names that are not done yet, under the exclusive locks of the
// files they replace, and removes the journal. `finished`: whether there was one. kCorrupt when
// the journal cannot be read, kLocked when another program keeps a file's lock; the journal then
// stays.
Status FinishPack(const std::string& table_path, bool& finished);

// The field rules of new tables: names of 1 to 10 letters, digits or '_', unique ignoring case;
// C 1-254 wide; N 1-20 wide with fewer decimals than width - 1 (at most 15); D 8; L 1; M 10.
// kBadField with `why` in words when a field breaks them.
Status CheckNewFields(const std::vector<DbfField>& fields, std::string& why);
// Writes a new, empty table of those fields into `file`, marked with the language driver byte.
Status CreateTableOfFields(File& file, const std::vector<DbfField>& fields, const DbfDate& today,
                           unsigned char language_driver);
// Writes into `file` an empty table with the header of `like` (version, fields, language driver).
Status CreateTableLike(DbfTable& like, File& file, const DbfDate& today);

struct PackCounts {
  std::uint32_t kept = 0, removed = 0;
  std::uint32_t memo_texts = 0;  // texts copied
  std::uint32_t memo_blocks_before = 0, memo_blocks_after = 0;
};

// Writes into `out` (a new file) the header of `table` and its live records in order; into
// `out_memo` (a new file; needed when the table has memo fields) the memo texts those records
// point at, each once, with the records' memo fields renumbered to them. Both are synced. A memo
// that cannot be read stops the pack with kCorrupt and `why` naming the record. progress(done) is
// called as records are read.
Status PackTable(DbfTable& table, MemoFile* memo, File& out, File* out_memo, PackCounts& counts,
                 std::string& why, const std::function<void(std::uint32_t)>& progress = {});

}  // namespace hv::dbase
