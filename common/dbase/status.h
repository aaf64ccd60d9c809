// Status: the 16-bit result of every operation of the dBASE layer, 0 when done, and its words.
// The lowest layer (File) and everything above it share these codes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace hv::dbase {

using Status = std::uint16_t;

// Statuses. The first group is what the programs test; every other failure has its own value.
namespace status {
inline constexpr Status kOk = 0;
inline constexpr Status kFieldWidth = 110;  // PutField: value not exactly the field's width
inline constexpr Status kNoRecord = 113;  // record number 0 or past the end; memo block 0/past end
inline constexpr Status kRecordLength = 114;  // WriteRecord: text not exactly one record long
inline constexpr Status kKeyNotFound = 122;   // FindKey mode 0: no entry begins with the key
inline constexpr Status kNoMoreKeys = 123;    // FindKey mode 1: no further entry
inline constexpr Status kKeyLength = 125;     // AddKey/DeleteKey: key not exactly the key length
// Further statuses of this layer.
inline constexpr Status kNotFound = 200;     // file does not exist (mode 0 never creates)
inline constexpr Status kBadName = 201;      // name with a path separator, empty, or too long
inline constexpr Status kBadHandle = 202;    // handle not open
inline constexpr Status kBadMode = 203;      // mode other than 0
inline constexpr Status kCorrupt = 204;      // file damaged: a count, length or page out of bounds
inline constexpr Status kIoError = 205;      // read, write or sync failed
inline constexpr Status kLocked = 206;       // the operating-system lock could not be taken
inline constexpr Status kReadOnly = 207;     // write to a file opened read-only
inline constexpr Status kTooManyOpen = 208;  // no free handle
inline constexpr Status kBadField = 209;     // field number 0 or past the last field
inline constexpr Status kKeyMissing = 210;   // DeleteKey: no entry with that key and record number
inline constexpr Status kBadFindMode = 211;  // FindKey mode other than 0 or 1
inline constexpr Status kNoPosition = 212;   // FindKey mode 1 before any mode 0
inline constexpr Status kBadListNumber = 213;  // ReadMemo: list number not a decimal block number
inline constexpr Status kUnsupported = 214;    // not a dBASE III table, or an index of numeric keys
inline constexpr Status kBadMemoText = 215;    // WriteMemo: text holds the end mark (character 26)
inline constexpr Status kBadDeleteFlag = 216;  // WriteRecord: first byte neither blank nor "*"
inline constexpr Status kDuplicateEntry = 217;  // AddKey: that key and record number are already
                                                // there (or, in a unique index, the key)
inline constexpr Status kNotRegular = 218;      // a pipe, a device or a directory in a file's place
inline constexpr Status kUnreadable = 219;      // no permission to read the file
inline constexpr Status kHeaderMismatch =
    220;                                       // table header disagrees with its fields or its size
inline constexpr Status kAmbiguousName = 221;  // two files match the name when case is ignored
inline constexpr Status kExists = 222;         // a file to be created is there already
inline constexpr Status kFolderReadOnly = 223;  // no new file can be made in the file's folder
inline constexpr Status kReplaced = 224;  // another program put a new file in place of the open one
}  // namespace status

// A short English description of a status, for messages and dbtool.
std::string_view StatusText(Status s);

// The words for people about a failure on one file: "CAM.DBF: file not found". `detail`, when
// given, replaces the status's own words ("not a dBASE III table (first byte 0x41)").
std::string StatusMessage(std::string_view file, Status s, std::string_view detail = {});

}  // namespace hv::dbase
