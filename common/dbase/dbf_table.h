// DbfTable: a dBASE III table (.DBF). Reads the header, the field descriptors and the records of
// tables written by any of the usual writers (version 0x03, or 0x83 with a memo file; an extra byte
// after the 0x0D terminator; a record length above the sum of the fields; a stale or missing 0x1A),
// and writes strictly: records in place, appends with the record count and date in the header
// updated at once, code page 437 marked in the header. Every count and length read from the file is
// checked against the file before it is used. Each operation takes the operating system's lock on
// the file (shared to read, exclusive to write) and looks at the header under it, so two programs
// appending to one table lose nothing: the header is read again unless the file's size and change
// times (one fstat) are those seen when it was last read or written here and the table was whole
// then (its count of every record the file holds, no append half done). What that cannot see is a
// writer that rewrites the header in place, leaving the size as it was, within one tick of the
// file system's clock after our last look; file systems with fine-grained change times see that
// too.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/file.h"

namespace hv::dbase {

struct DbfField {
  std::string name;  // as stored, without the NUL padding
  char type = 'C';   // C, N, D, L, M (others are read as raw text)
  int length = 0;
  int decimals = 0;
  int offset = 0;  // in the record, counting the deletion flag as byte 0
};

struct DbfDate {
  int year = 0, month = 0, day = 0;
};

inline constexpr unsigned char kDbfVersion = 0x03;
inline constexpr unsigned char kDbfVersionMemo = 0x83;
inline constexpr unsigned char kCodePage437 = 0x01;  // language driver byte 29

class DbfTable {
 public:
  // Opens a table; the header and fields are checked against the file. When it fails, `why` (if
  // given) gets the fault in words ("not a dBASE III table (first byte 0x41)").
  static Status Open(std::unique_ptr<File> file, std::unique_ptr<DbfTable>& out,
                     std::string* why = nullptr);
  // Writes the header and field descriptors of a new, empty table into `file` (which should be
  // empty). Field types C and M; names of 1 to 10 characters, unique. Version 0x83 when a memo
  // field is present.
  static Status Create(File& file, const std::vector<DbfField>& fields, const DbfDate& today);

  const std::vector<DbfField>& fields() const { return fields_; }
  int record_length() const { return record_length_; }
  int header_length() const { return header_length_; }
  unsigned char version() const { return version_; }
  // The byte after the field descriptors' terminator (0x0D); 0 when the header has none.
  int descriptors_end() const { return descriptors_end_; }
  bool has_memo_fields() const;
  bool writable() const { return file_->Writable(); }
  File& file() { return *file_; }

  // The header as last read: the stored count, and the usable count (the stored one cut to what
  // the file holds).
  std::uint32_t stored_count() const { return stored_count_; }
  std::uint32_t record_count() const { return record_count_; }
  DbfDate last_update() const { return last_update_; }
  std::uint64_t file_size() const { return file_size_; }

  // Re-reads the header (under a shared lock).
  Status Refresh();
  // Reads record n (from 1): the whole record, deletion flag first.
  Status ReadRecord(std::uint32_t n, std::string& record);
  // Reads `count` records from `first` into `buffer` under one lock (for tools): fewer when the
  // table is shorter; `buffer` is empty when the read fails.
  Status ReadRecords(std::uint32_t first, std::uint32_t count, std::string& buffer);
  // Reads the records numbered in `numbers` under one lock: records[i] and statuses[i] are what
  // ReadRecord(numbers[i]) would give (an empty text where it fails). A status other than kOk
  // means none could be read (the lock or the header), and the outputs are left as they were.
  Status ReadRecordList(const std::vector<std::uint32_t>& numbers,
                        std::vector<std::string>& records, std::vector<Status>& statuses);
  // What makes the header, as last read, unfit for writing, in words; empty when nothing does.
  // A record length other than the fields' sum, a header length other than where the field
  // descriptors end (or one byte more), a count above the records the file holds (a cut file),
  // or a whole record after the counted ones (an append whose count was never written: writing
  // over it would lose it). Part of a record after the last one, what an append killed in its
  // record write leaves, is no fault. Every write refuses such a table with kHeaderMismatch and
  // leaves it as it is; RepairTableHeader mends what the file's evidence allows.
  std::string LayoutFault() const;
  // LayoutFault's part about the record and header lengths against the fields alone.
  std::string LengthsFault() const;
  // The sum of the fields' lengths and the deletion flag: the record length the fields call for.
  int fields_length() const;
  // Why the last read of the header, or a write, was refused, in words (empty when it was not).
  const std::string& fault() const { return fault_; }

  // Rewrites record n in place. A write that fails leaves the file as it was.
  Status WriteRecord(std::uint32_t n, std::string_view record, const DbfDate& today);
  // Appends a record; writes the record and the end mark, then the header with the new count. A
  // write that fails leaves every byte of the file as it was (the length, the end mark, the
  // header).
  Status AppendRecord(std::string_view record, const DbfDate& today, std::uint32_t& n);
  // Appends the records in `records` (whole records, one after the other) in one write, then the
  // header with the new count, as AppendRecord does one; `first`: the number of the first.
  Status AppendRecords(std::string_view records, const DbfDate& today, std::uint32_t& first);
  // Rewrites the records from `first` in place with those in `records`, in one write.
  Status WriteRecords(std::uint32_t first, std::string_view records, const DbfDate& today);
  Status Sync() { return file_->Sync(); }
  // Finishes what an append that did not finish left: part of a record after the last one is cut
  // away, and one whole record after the counted ones (with a deletion flag, and nothing after it
  // but its end mark) is counted, its append having died before it wrote the count; then one end
  // mark after the last record and nothing after it. `mended` tells whether anything had to
  // change, `counted` whether a record was counted. Anything else LayoutFault names is refused
  // (kHeaderMismatch) and nothing is changed.
  Status MendTail(bool& mended, bool* counted = nullptr);
  // The bytes after the last counted record, as last read: 1 is the end mark alone.
  std::uint64_t tail_bytes() const {
    return file_size_ - header_length_ - std::uint64_t(record_count_) * record_length_;
  }

  // Field number (from 1) of a name, ignoring case; 0 when there is none.
  int FieldIndex(std::string_view name) const;

  // Today's date from the system clock.
  static DbfDate Today();

 private:
  explicit DbfTable(std::unique_ptr<File> file) : file_(std::move(file)) {}
  Status ReadHeader();          // caller holds a lock
  Status ReadHeaderForWrite();  // the same, and kHeaderMismatch when LayoutFault names a fault
  // ReadHeader (or ReadHeaderForWrite) unless the stamp shows the header as last read; lock held.
  Status LookAtHeader(bool for_write);
  void KeepHeader(bool stamp_known);
  void KeepStampAfterWrite();
  // Puts back `old_tail` (the bytes from `at` to the end, `old_size`) and the 8 header bytes.
  void Restore(std::uint64_t at, const std::string& old_tail, std::uint64_t old_size,
               const unsigned char* old_header);
  Status WriteHeader(std::uint32_t count, const DbfDate& today);
  Status CheckRecord(std::string_view record) const;
  // A run of whole records, each checked.
  Status CheckRecords(std::string_view records) const;

  std::unique_ptr<File> file_;
  std::vector<DbfField> fields_;
  unsigned char version_ = 0;
  int header_length_ = 0;
  int record_length_ = 0;
  int descriptors_end_ = 0;  // the byte after the field descriptors' terminator; 0 without one
  std::uint32_t stored_count_ = 0;
  std::uint32_t record_count_ = 0;
  std::uint64_t file_size_ = 0;
  DbfDate last_update_;
  std::string fault_;  // why the last ReadHeader failed
  // The stamp when the header was last read or written here; header_seen_: it may be trusted.
  FileStamp seen_;
  bool header_seen_ = false;
  bool layout_ok_ = false;   // LayoutFault found nothing at that time
  std::string read_buffer_;  // ReadRecord's
};

}  // namespace hv::dbase
