// DbfAccess: the operations on dBASE III tables (.DBF), memo files (.DBT) and single-key indexes
// (.NDX) that CAMREG and COMPRAT use. Files are reached by handle; every call returns a 16-bit
// status, 0 when done, and leaves its outputs unchanged when it fails.
//
// File names are bare names (no directory part) resolved in the current directory; a name with a
// path separator is refused with kBadName. A table, index or memo that is not in the current
// directory may be found in the read-only data directories given at construction (the installed
// sample data); a file found there is opened read-only and any write to it is refused with
// kReadOnly. When no file has the exact name, the one file whose name differs only in case is used
// (cam.dbf for CAM.DBF, as copied from a DOS disk), and a notice says so; two such files are
// refused with kAmbiguousName. A pipe, device or directory in a file's place is refused at once
// with kNotRegular.
//
// Every write refuses a table whose header does not match its fields or its size
// (kHeaderMismatch, with what is wrong in LastMessage) and leaves it as it is; a write that fails
// leaves every file it touched byte for byte as it was.
//
// A file that another program replaced by a new one under its name since it was opened (a
// rebuilt index, a packed table) is refused with kReplaced by every call that reads or writes it:
// its record numbers may no longer be the new file's. Closing and opening it again goes on.
//
// LastMessage() gives the words for people about the last call that failed, naming its file.
//
// Texts are code page 437 bytes, exactly as stored in the files.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dbase/index_note.h"
#include "dbase/status.h"

namespace hv::dbase {

// An index entry with its record, as DbfAccess::ReadIndexed gives them.
struct IndexedRecord {
  std::string key;  // the entry's full key
  std::uint32_t record_number = 0;
  Status status = 0;   // of reading the record: 0, or why it could not be read
  std::string record;  // the whole record, deletion flag first (empty when not read)
};

class DbfAccess {
 public:
  // data_dirs: read-only directories searched after the current directory.
  explicit DbfAccess(std::vector<std::string> data_dirs = {});
  ~DbfAccess();  // closes whatever is still open (headers written)
  DbfAccess(const DbfAccess&) = delete;
  DbfAccess& operator=(const DbfAccess&) = delete;

  // Tables.
  Status OpenTable(std::string_view name, int mode, int& handle);
  Status CloseTable(int handle, int mode = 0);
  // record: the whole record, deletion-flag byte first.
  Status ReadRecord(int handle, std::uint32_t record_number, std::string& record);
  // record_number 0 appends and sets record_number to the new record's number.
  Status WriteRecord(int handle, std::uint32_t& record_number, std::string_view record);
  Status GetField(int handle, int field_number, std::string_view record, std::string& value);
  Status PutField(int handle, int field_number, std::string_view value, std::string& record);
  // Some fields of every record in record order, in one sequential pass of batches of about a
  // megabyte, each read under one shared lock: visit(record number, deleted, values), values[i]
  // the stored text of field fields[i]. For a reader that wants a column or two of a whole table.
  // kBadField (and no visit) when a field number names no field.
  Status ScanFields(
      int handle, const std::vector<int>& fields,
      const std::function<void(std::uint32_t, bool, const std::vector<std::string_view>&)>& visit);
  // How the table looks now, for a reader that keeps what it read from it: as an index note is
  // checked (see CheckIndex), an equal look later means no change in between. `look` is empty
  // when the file cannot tell; `settled` is false while the last change is younger than a file
  // system's time tick, when what is read is not to be kept.
  Status LookAtTable(int handle, std::string& look, bool& settled);
  // A table and its memo file as the system describes them now (device, inode, size and times),
  // each taken under its shared lock (no writer of the suite half-way through a change), as words
  // that are equal exactly when the states are: for a reader that keeps what it found in both
  // outside them. `known` is false when a file cannot tell (in memory); `settled` is false while
  // the last change of either is younger than a file system's time tick.
  Status LookAtTableAndMemo(int table_handle, int memo_handle, std::string& look, bool& known,
                            bool& settled);
  // What a reader found in a table and its memo file while they looked as `look` says, kept in
  // the user's cache folder (never in the files): NoteFinding keeps it, in place of the pair's
  // older finding, false when it cannot be kept; NotedFinding gives it back while the files still
  // look so, false otherwise. Keep a finding only for files that were settled, and that looked the
  // same before and after the reading.
  static bool NoteFinding(std::string_view look, std::string_view finding);
  static bool NotedFinding(std::string_view look, std::string& finding);
  // The same for a finding too large for a line of the notes (any bytes, up to 64 MiB), kept in
  // a file of its own for each table.
  static bool NoteLargeFinding(std::string_view look, std::string_view finding);
  static bool NotedLargeFinding(std::string_view look, std::string& finding);
  // Number of records, and record length including the deletion flag (for tools and tests).
  Status RecordCount(int handle, std::uint32_t& count);
  Status RecordLength(int handle, int& length);

  // Indexes.
  Status OpenIndex(std::string_view name, int mode, int& handle);
  Status CloseIndex(int handle);
  // mode 0: first entry whose key begins with `key`; mode 1: next entry after the last one found.
  // On success `key` becomes the entry's full key and record_number its record.
  Status FindKey(int handle, std::string& key, int mode, std::uint32_t& record_number);
  // Up to `count` entries in key order with their records, as FindKey and ReadRecord would give
  // them one by one: mode 0 from the first entry whose key begins with `key`, mode 1 from the
  // entry after the last one found. The entries are read under one lock of the index, then their
  // records under one lock of the table (table_handle 0: no records). The position moves to the
  // last entry given, so FindKey mode 1 and this call go on after it. Fewer entries than asked:
  // the index ends there. Statuses as FindKey's (122 and 123 when there is no entry at all), and
  // a record that cannot be read has its own status in its entry; `out` is replaced.
  Status ReadIndexed(int index_handle, int table_handle, std::string_view key, int mode,
                     std::size_t count, std::vector<IndexedRecord>& out);
  Status AddKey(int handle, std::string_view key, std::uint32_t record_number);
  Status DeleteKey(int handle, std::string_view key, std::uint32_t record_number);
  Status KeyLength(int handle, int& length);
  // The index's key expression ("PARTNO", "FAMILY+PARTNO").
  Status IndexExpression(int handle, std::string& expression);
  // The live records of a table in the order an index of that key expression and key length would
  // give them (key, then record number), sorted in memory from the table itself: for reading in
  // order when the index is missing or does not match. kBadField when the expression is not made
  // of the table's fields.
  Status RecordsInKeyOrder(int table_handle, std::string_view expression, int key_length,
                           std::vector<std::uint32_t>& records);

  // Whether an index still matches its table: an entry for each live record under the key it
  // has, and nothing else (see CheckIndexMatches). Cheap enough before every use of the index:
  // a comparison that finds a match leaves a note of both files' state outside them, in the
  // folder of IndexNoteFolder() (when the index could be opened for writing), and while neither
  // file changed since, the answer comes from it, in microseconds at any size.
  // `reason` says why not, naming the index ("HG.NDX: it has 6 entries for 7 live records"). An
  // index from another folder than the table's (a data directory) never matches it.
  // A program that only reads passes IndexNote::kRead: it trusts a note but never writes one.
  // `key_fields`, when given, are the numbers of the table's fields (from 1) the index must be
  // keyed on, in order: an index of another key does not match, whatever its entries ("FAM.NDX:
  // its key is LASH, not ENGFAMILY").
  Status CheckIndex(int table_handle, int index_handle, bool& matches, std::string& reason,
                    IndexNote use = IndexNote::kUse, const std::vector<int>& key_fields = {});
  // Rebuilds the index from the table under the index file's exclusive lock, by a new file
  // renamed over the old (see ReindexFile); the handle goes on to the new file. With
  // `key_fields` the new index is keyed on those fields (with the old one's key length).
  Status RebuildIndex(int table_handle, int index_handle, std::uint32_t& entries,
                      const std::vector<int>& key_fields = {});

  // Memo files.
  Status OpenMemo(std::string_view name, int mode, int& handle);
  Status CloseMemo(int handle, int mode = 0);
  // list_number: the decimal block number (blanks around it allowed).
  Status ReadMemo(int handle, std::string_view list_number, std::string& text);
  // The texts that follow one another from block `first_block` on, as ReadMemo gives each and
  // the next one starting at the block after its end mark: read in one pass of about `bytes` into
  // `buffer` under one lock, for a reader that walks the whole memo file. `texts` is empty at the
  // file's end; each is (its block, its text as a view into `buffer`, good until it is used
  // again).
  Status ReadMemoRun(int handle, std::uint32_t first_block, std::size_t bytes, std::string& buffer,
                     std::vector<std::pair<std::uint32_t, std::string_view>>& texts);
  // The same texts seen in place in the file, for a reader that walks the whole memo file
  // without copying it: visit(block, text) answers the block to go on from, as
  // MemoFile::WalkTexts says: after kIoError (a fault on the file's bytes) the reader goes on
  // with ReadMemoRun from the block it was at, and kUnsupported (nothing visited) means
  // ReadMemoRun serves.
  Status WalkMemo(int handle, std::uint32_t first_block,
                  const std::function<std::uint32_t(std::uint32_t, std::string_view)>& visit);
  // Appends; list_number becomes the first block's number, 10 characters, right-aligned.
  Status WriteMemo(int handle, std::string_view text, std::string& list_number);

  // Before a change: every named file (found as the Open calls find them) is a regular file in the
  // current directory that can be read and written. The first one that is not gives the status,
  // and LastMessage names it ("HG.NDX: file is read-only"). Nothing is written.
  // With `and_folder`, the current directory must also take new files (kFolderReadOnly), as a
  // rebuild of an index needs.
  Status CheckWritable(const std::vector<std::string>& names, bool and_folder = false);

  // Words for people about the last call that failed, naming its file: "CAM.DBF: not a dBASE III
  // table (first byte 0x41)". Set by the calls that open, close or write and by the checks; empty
  // when the last of those succeeded. For a read that failed, Message(handle, status).
  const std::string& LastMessage() const;
  // "FILE: words" for a status of a call on an open handle.
  std::string Message(int handle, Status s) const;
  // Files found under another case of their name since the last call, one line each ("CAM.DBF:
  // using cam.dbf, whose name differs in case"), for the program to show once; cleared by the call.
  std::vector<std::string> TakeNotices();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace hv::dbase
