#include "dbase/finding_notes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "dbase/index_note.h"
#include "dbase/notes_file.h"

namespace hv::dbase {
namespace {

constexpr const char* kNotesFile = "finding-notes";
constexpr std::size_t kNotesLimit = kMaxFindingNotes * (kMaxFindingBytes + 256);

// The table's device and inode in a note's line ("" when it is no line of ours).
std::string TableIdentity(const std::string& line) {
  if (line.rfind("f1 T ", 0) != 0) return std::string();
  const std::size_t first = line.find(' ', 5);
  const std::size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
  return second == std::string::npos ? std::string() : line.substr(5, second - 5);
}

constexpr const char* kLargePrefix = "finding-";

// The file of a table's large finding: "finding-<device>-<inode>" ("" when the key is not ours).
std::string LargeFindingPath(const std::string& folder, const std::string& key) {
  std::string identity = TableIdentity(key);
  if (folder.empty() || identity.empty()) return std::string();
  std::replace(identity.begin(), identity.end(), ' ', '-');
  return folder + "/" + kLargePrefix + identity;
}

// FNV-1a of the finding's bytes, eight at a time, as 16 hex digits.
std::string Checksum(std::string_view bytes) {
  std::uint64_t h = 14695981039346656037ull;
  std::size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + at, 8);
    h = (h ^ word) * 1099511628211ull;
  }
  for (; at < bytes.size(); ++at)
    h = (h ^ static_cast<unsigned char>(bytes[at])) * 1099511628211ull;
  char b[17];
  std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(h));
  return b;
}

// Only the newest kMaxLargeFindings files of large findings stay (by their modification times).
void RemoveOldLargeFindings(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  std::vector<std::pair<std::int64_t, std::string>> files;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name.rfind(kLargePrefix, 0) != 0 || name == kNotesFile ||
        name.find_first_not_of("0123456789-", std::string(kLargePrefix).size()) !=
            std::string::npos)
      continue;
    struct stat st;
    if (::fstatat(::dirfd(dir), e->d_name, &st, 0) != 0) continue;
    files.emplace_back(std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, name);
  }
  ::closedir(dir);
  if (files.size() <= static_cast<std::size_t>(kMaxLargeFindings)) return;
  std::sort(files.begin(), files.end());
  for (std::size_t i = 0; i + kMaxLargeFindings < files.size(); ++i)
    ::unlink((folder + "/" + files[i].second).c_str());
}

}  // namespace

std::string FindingKey(const TableMemoState& state) {
  std::string key = "f1 T";
  notes::AppendStamp(key, state.table);
  key += " M";
  notes::AppendStamp(key, state.memo);
  key += ' ';
  return key;
}

// A line: the key, the finding's length, ':', the finding, a line end. The length makes a line
// cut short, or joined to another, no note.
bool NotedFinding(std::string_view state_key, std::string& finding) {
  const std::string folder = IndexNoteFolder();
  if (folder.empty()) return false;
  std::string text;
  std::size_t at = 0;
  const std::string key(state_key);
  if (key.empty()) return false;
  if (!notes::ReadNotes(folder + "/" + kNotesFile, kNotesLimit, text) ||
      !notes::FindLine(text, key, at))
    return false;
  at += key.size();
  const std::size_t colon = text.find(':', at);
  if (colon == std::string::npos || colon == at || colon - at > 5 ||
      text.find_first_not_of("0123456789", at) != colon)
    return false;
  const std::size_t length = std::strtoul(text.c_str() + at, nullptr, 10);
  if (length > kMaxFindingBytes || text.size() <= colon + 1 + length ||
      text[colon + 1 + length] != '\n' || text.find('\n', colon) != colon + 1 + length)
    return false;
  finding = text.substr(colon + 1, length);
  return true;
}

bool NoteFinding(std::string_view key, std::string_view finding) {
  if (key.empty() || finding.size() > kMaxFindingBytes ||
      finding.find('\n') != std::string_view::npos)
    return false;
  std::string line = std::string(key) + std::to_string(finding.size()) + ':';
  line.append(finding);
  line += '\n';
  // The pair's older notes can no longer apply: they go, as do the oldest beyond the bound.
  const std::string table = TableIdentity(line);
  return notes::ReplaceNotes(
      IndexNoteFolder(), kNotesFile, line, kNotesLimit,
      [&](const std::string& other) {
        const std::string of = TableIdentity(other);
        return !of.empty() && of != table;
      },
      kMaxFindingNotes);
}

// The file: the key, the finding's length, ':', the finding, ' ', its checksum, a line end.
bool NoteLargeFinding(std::string_view key, std::string_view finding) {
  const std::string folder = IndexNoteFolder();
  const std::string path = LargeFindingPath(folder, std::string(key));
  if (path.empty() || finding.size() > kMaxLargeFindingBytes) return false;
  std::string text = std::string(key) + std::to_string(finding.size()) + ':';
  text.append(finding);
  text += ' ' + Checksum(finding) + '\n';
  // Nothing of the older file is kept: only its first few kilobytes are read.
  const std::string name = path.substr(folder.size() + 1);
  if (!notes::ReplaceNotes(
          folder, name.c_str(), text, 0, [](const std::string&) { return false; }, 1))
    return false;
  RemoveOldLargeFindings(folder);
  return true;
}

bool NotedLargeFinding(std::string_view state_key, std::string& finding) {
  const std::string key(state_key);
  const std::string path = LargeFindingPath(IndexNoteFolder(), key);
  std::string text;
  if (path.empty() || !notes::ReadNotes(path, kMaxLargeFindingBytes + 4096, text) ||
      text.compare(0, key.size(), key) != 0)
    return false;
  const std::size_t at = key.size();
  const std::size_t colon = text.find(':', at);
  if (colon == std::string::npos || colon == at || colon - at > 9 ||
      text.find_first_not_of("0123456789", at) != colon)
    return false;
  const std::size_t length = std::strtoul(text.c_str() + at, nullptr, 10);
  // What follows the finding: ' ', 16 hex digits, '\n', and nothing more.
  if (length > kMaxLargeFindingBytes || text.size() != colon + 1 + length + 18 ||
      text[colon + 1 + length] != ' ' || text.back() != '\n')
    return false;
  const std::string_view bytes = std::string_view(text).substr(colon + 1, length);
  if (text.compare(colon + 2 + length, 16, Checksum(bytes)) != 0) return false;
  finding.assign(bytes);
  return true;
}

}  // namespace hv::dbase
