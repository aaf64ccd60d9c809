/*
 * Turns the layer's numeric results into words for people. One function maps a code to a fixed
 * phrase; the other puts a file name before that phrase, or before more exact words from the
 * caller. Neither keeps any state, so calls can come in any order.
 */
#include "dbase/status.h"

namespace hv::dbase {

// The views point at string literals, so they stay valid for the whole run and the caller frees
// nothing. Status is a plain 16-bit integer, not an enum, so the compiler does not warn when a new
// code has no case here: it falls to the default, as 300 would, and reads "unknown status".
std::string_view StatusText(Status s) {
  switch (s) {
    case status::kOk:
      return "done";
    case status::kFieldWidth:
      return "value not exactly the field's width";
    case status::kNoRecord:
      return "no such record or memo block";
    case status::kRecordLength:
      return "record text not exactly one record long";
    case status::kKeyNotFound:
      return "no entry begins with the key";
    case status::kNoMoreKeys:
      return "no further entry";
    case status::kKeyLength:
      return "key not exactly the key length";
    case status::kNotFound:
      return "file not found";
    case status::kBadName:
      return "file name empty, too long or with a directory part";
    case status::kBadHandle:
      return "handle not open";
    case status::kBadMode:
      return "mode other than 0";
    case status::kCorrupt:
      return "file damaged";
    case status::kIoError:
      return "read, write or sync failed";
    case status::kLocked:
      return "file lock could not be taken";
    case status::kReadOnly:
      return "file is read-only";
    case status::kTooManyOpen:
      return "too many files open";
    case status::kBadField:
      return "no such field";
    case status::kKeyMissing:
      return "no entry with that key and record number";
    case status::kBadFindMode:
      return "find mode other than 0 or 1";
    case status::kNoPosition:
      return "no entry found yet to go on from";
    case status::kBadListNumber:
      return "list number is not a block number";
    case status::kUnsupported:
      return "not a dBASE III file of a supported kind";
    case status::kBadMemoText:
      return "memo text holds the end mark (character 26)";
    case status::kBadDeleteFlag:
      return "record does not start with a deletion flag";
    case status::kDuplicateEntry:
      return "entry already in the index";
    case status::kNotRegular:
      return "not a regular file (a pipe, a device or a directory)";
    case status::kUnreadable:
      return "cannot be read (no read permission)";
    case status::kHeaderMismatch:
      return "table header does not match its fields or its size";
    case status::kAmbiguousName:
      return "more than one file has that name when case is ignored";
    case status::kExists:
      return "exists already";
    case status::kReplaced:
      return "replaced by another program since it was opened (open it again)";
    case status::kFolderReadOnly:
      return "its folder cannot be written (no new file can be made there)";
    default:
      return "unknown status";
  }
}

// Builds an owned string, so the arguments need not outlive the call. An empty file name drops the
// colon too: with no detail, 205 gives just "read, write or sync failed". When detail is given, s
// has no effect on the text.
std::string StatusMessage(std::string_view file, Status s, std::string_view detail) {
  std::string m(file);
  if (!m.empty()) m += ": ";
  m += detail.empty() ? StatusText(s) : detail;
  return m;
}

}  // namespace hv::dbase
