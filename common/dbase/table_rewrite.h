// Tables written whole, for the tools: a new table of any of the dBASE III field types, an empty
// table laid out like another, and a packed copy of a table (its live records only, with only the
// memo texts they point at). Each writes into files the caller has made beside the old ones, so
// the caller can sync and rename them over the old files when all is written.
//
// BorrowedFile lets a layer object work on a File it does not own, optionally without taking the
// lock: a tool that holds the exclusive lock through another open of the file reads through it
// without waiting on its own lock.
#pragma once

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

 private:
  File& inner_;
  bool locks_;
};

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
