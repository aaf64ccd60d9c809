// What a reader found in a table and its memo file (the list numbers the records point at, say),
// kept for later runs outside both files, in IndexNoteFolder()/finding-notes, so that keeping it
// changes neither file: one line for each pair of files, the newest first, at most
// kMaxFindingNotes of them, under the rules of notes_file.h. A note names both files as the
// system describes them (device, inode, size, modification and status-change times): any change
// of either, by anyone, and any copy of them elsewhere, makes it no longer apply.
#pragma once

#include <string>
#include <string_view>

#include "dbase/file.h"

namespace hv::dbase {

// A table and its memo file as the system describes them.
struct TableMemoState {
  FileStamp table, memo;
  bool operator==(const TableMemoState&) const = default;
};

inline constexpr int kMaxFindingNotes = 64;
inline constexpr std::size_t kMaxFindingBytes = 4096;

// The words that name the state exactly (a note's key): equal keys, equal states.
std::string FindingKey(const TableMemoState& state);
// What was noted of exactly the state whose key is `key`; false when nothing was.
bool NotedFinding(std::string_view key, std::string& finding);
// Notes what was found in this state, in place of the pair's older note; false when it could not
// be kept (no folder, a finding longer than kMaxFindingBytes or with a line end in it).
// Keep it only for files whose last change is older than a file system's time tick, and that
// were the same before and after the reading.
bool NoteFinding(std::string_view key, std::string_view finding);

// A finding too large for a line (any bytes, up to kMaxLargeFindingBytes): kept in a file of its
// own beside the notes, IndexNoteFolder()/finding-<table's device>-<inode>, in place of that
// table's older one, the newest kMaxLargeFindings of such files kept. Its bytes carry their
// length and a checksum: a file cut short or damaged is no note. The same rules as for a line.
inline constexpr int kMaxLargeFindings = 4;
inline constexpr std::size_t kMaxLargeFindingBytes = std::size_t(64) << 20;
bool NoteLargeFinding(std::string_view key, std::string_view finding);
bool NotedLargeFinding(std::string_view key, std::string& finding);

}  // namespace hv::dbase
