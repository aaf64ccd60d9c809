// DbfAccess: the operations on dBASE III tables (.DBF), memo files (.DBT) and single-key indexes
// (.NDX) that CAMREG and COMPRAT use. Files are reached by handle; every call returns a 16-bit
// status, 0 when done, and leaves its outputs unchanged when it fails.
//
// File names are bare names (no directory part) resolved in the current directory; a name with a
// path separator is refused with kBadName. A table, index or memo that is not in the current
// directory may be found in the read-only data directories given at construction (the installed
// sample data); a file found there is opened read-only and any write to it is refused with
// kReadOnly.
//
// Texts are code page 437 bytes, exactly as stored in the files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/status.h"

namespace hv::dbase {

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
  // Number of records, and record length including the deletion flag (for tools and tests).
  Status RecordCount(int handle, std::uint32_t& count);
  Status RecordLength(int handle, int& length);

  // Indexes.
  Status OpenIndex(std::string_view name, int mode, int& handle);
  Status CloseIndex(int handle);
  // mode 0: first entry whose key begins with `key`; mode 1: next entry after the last one found.
  // On success `key` becomes the entry's full key and record_number its record.
  Status FindKey(int handle, std::string& key, int mode, std::uint32_t& record_number);
  Status AddKey(int handle, std::string_view key, std::uint32_t record_number);
  Status DeleteKey(int handle, std::string_view key, std::uint32_t record_number);
  Status KeyLength(int handle, int& length);

  // Memo files.
  Status OpenMemo(std::string_view name, int mode, int& handle);
  Status CloseMemo(int handle, int mode = 0);
  // list_number: the decimal block number (blanks around it allowed).
  Status ReadMemo(int handle, std::string_view list_number, std::string& text);
  // Appends; list_number becomes the first block's number, 10 characters, right-aligned.
  Status WriteMemo(int handle, std::string_view text, std::string& list_number);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace hv::dbase
