// The lists CAM.DBT holds, shown when "?" is answered to a question that asks for a list number:
// number, kind and title, newest first, a page at a time; then the question's screen comes back as
// it was. The lists are found from the camshafts that point at them and from the memo file's own
// blocks (a text starts at a block and runs to its end mark); a block that holds no readable list
// is skipped and named.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cam_files.h"
#include "camreg_shared.h"
#include "console/keys.h"
#include "console/number_format.h"

namespace camreg {

namespace {

constexpr std::uint32_t kMemoBlockSize = 512;
constexpr int kListsPerPage = 18;
constexpr std::uint32_t kProgressEvery = 20000;
constexpr std::size_t kMemoRunBytes = 1 << 20;

using ListKind = CamReg::StoredKind;
// A row of the directory. A list's title is read again when its page is shown, so that a large
// memo file costs no string a list; `length` (its text's length then) tells whether the text is
// still the one the walk found.
using StoredList = CamReg::DirectoryRow;
using StoredLists = CamReg::KeptDirectory;

// A list number as a memo field holds it: digits with blanks around them, not 0. Read in one
// pass, as it is read for every camshaft of a table.
std::optional<std::uint32_t> BlockOf(std::string_view field) {
  std::size_t first = 0, end = field.size();
  while (first < end && field[first] == ' ') ++first;
  while (end > first && field[end - 1] == ' ') --end;
  if (first == end || end - first > 9) return std::nullopt;
  std::uint32_t block = 0;
  for (std::size_t i = first; i < end; ++i) {
    const char c = field[i];
    if (c < '0' || c > '9') return std::nullopt;
    block = block * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (block == 0) return std::nullopt;
  return block;
}

// A maker's list is fixed-width pieces; an other-equipment list is lines ended by character 13.
ListKind GuessKind(std::string_view text) {
  return text.find('\r') != std::string_view::npos ? ListKind::kOther : ListKind::kMaker;
}

std::string TitleOf(std::string_view text, ListKind kind) {
  std::string_view title =
      kind == ListKind::kOther ? text.substr(0, text.find('\r')) : text.substr(0, kTitleWidth);
  const std::size_t first = title.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  title = title.substr(first, title.find_last_not_of(' ') + 1 - first);
  return Printable(title);
}

std::string KindWord(ListKind kind) {
  switch (kind) {
    case ListKind::kMaker:
      return "maker's";
    case ListKind::kOther:
      return "other  ";
    default:
      return "damaged";
  }
}

// The kinds the camshafts give their lists: field 13 points at a maker's list, 14 at another.
// `progress` is told how far the reading is, now and then, on a long table.
using Progress = std::function<void(std::uint32_t done, std::uint32_t count)>;

// What a pass found, as a note keeps it: each list number with its kind, "12M 40O", for a few
// lists; a set with more has a note of its whole directory (see DirectoryNote).
constexpr std::size_t kNotedLists = 256;

std::string PointerNote(const CamReg::ListPointerSet& maker_of) {
  std::string note;
  for (const auto& [block, maker] : maker_of) {
    if (!note.empty()) note += ' ';
    note += std::to_string(block) + (maker ? 'M' : 'O');
  }
  return note;
}

// The note's list numbers; false when it is no note of ours.
bool FromPointerNote(std::string_view note, CamReg::ListPointerSet& maker_of) {
  CamReg::ListPointerSet read;
  while (!note.empty()) {
    const std::size_t end = std::min(note.find(' '), note.size());
    const std::string_view entry = note.substr(0, end);
    note.remove_prefix(std::min(end + 1, note.size()));
    if (entry.size() < 2 || (entry.back() != 'M' && entry.back() != 'O')) return false;
    const std::optional<std::uint32_t> block = BlockOf(entry.substr(0, entry.size() - 1));
    // Written in order, one entry a list; anything else is not a note of ours.
    if (!block || (!read.empty() && read.back().first >= *block)) return false;
    read.emplace_back(*block, entry.back() == 'M');
  }
  maker_of = std::move(read);
  return true;
}

// The list numbers are read from the two memo fields of every record in one sequential pass.
// What a pass found is kept with how CAM.DBF and CAM.DBT looked before it, in this run and, for a
// few lists, in a note in the user's cache folder for the next runs (never in the files: a look
// at the lists writes nothing there); it serves a later "?" while both files still look so
// (checked as an index's note is): a change of either, by CAMREG or another program, makes the
// next "?" read the table again. What is not kept is given in `unkept`.
const CamReg::ListPointerSet& ListPointers(hv::dbase::DbfAccess& db, int memo,
                                           const Progress& progress, CamReg::KeptPointers& kept,
                                           CamReg::ListPointerSet& unkept) {
  CamReg::ListPointerSet maker_of;
  unkept.clear();
  int table = -1;
  if (db.OpenTable(kTableName, 0, table) != status::kOk) return unkept;
  std::string look;
  bool known = false, settled = false;
  if (db.LookAtTableAndMemo(table, memo, look, known, settled) != status::kOk) known = false;
  if (!known) look.clear();
  if (known && look == kept.look) {
    db.CloseTable(table);
    return kept.maker_of;
  }
  std::string note;
  if (known && settled && hv::dbase::DbfAccess::NotedFinding(look, note) &&
      FromPointerNote(note, maker_of)) {
    kept = {look, std::move(maker_of)};
    db.CloseTable(table);
    return kept.maker_of;
  }
  maker_of.clear();
  std::uint32_t count = 0;
  db.RecordCount(table, count);
  // Room for a pointer in both fields of every camshaft: memory only the pointers found touch.
  maker_of.reserve(std::size_t(count) * 2);
  const Status st = db.ScanFields(
      table, {kHgList, kOtherList},
      [&](std::uint32_t n, bool deleted, const std::vector<std::string_view>& values) {
        if (n % kProgressEvery == 0) progress(n, count);
        if (deleted) return;
        for (std::size_t i = 0; i < values.size(); ++i)
          if (auto block = BlockOf(values[i])) maker_of.emplace_back(*block, i == 0);
      });
  // One entry a list number, the first camshaft's pointer deciding its kind. Camshafts added
  // with their lists point up the file in record order: such a table needs no sort.
  auto by_number = [](const auto& a, const auto& b) { return a.first < b.first; };
  if (!std::is_sorted(maker_of.begin(), maker_of.end(), by_number))
    std::stable_sort(maker_of.begin(), maker_of.end(), by_number);
  maker_of.erase(std::unique(maker_of.begin(), maker_of.end(),
                             [](const auto& a, const auto& b) { return a.first == b.first; }),
                 maker_of.end());
  // Kept only when both files looked the same before and after a whole pass, and their last
  // change was old enough for a later one to show in their look.
  std::string after;
  bool still_known = false, still_settled = false;
  const bool keep =
      st == status::kOk && known && settled &&
      db.LookAtTableAndMemo(table, memo, after, still_known, still_settled) == status::kOk &&
      still_known && after == look;
  db.CloseTable(table);
  if (!keep) {
    kept = {};
    unkept = std::move(maker_of);
    return unkept;
  }
  kept = {look, std::move(maker_of)};
  // A note that cannot be kept (no cache folder, one that cannot be written) only costs the next
  // run a reading of the table. A set with more lists gets a note of its whole directory.
  if (kept.maker_of.size() <= kNotedLists)
    hv::dbase::DbfAccess::NoteFinding(look, PointerNote(kept.maker_of));
  return kept.maker_of;
}

// A directory as its note keeps it: "D1", then the reasons (their count, then each one's length
// and bytes), then the rows (their count, then for each the step from the block before, zigzag,
// its kind, and its length or reason), numbers in 7-bit groups, the last group of each below 128.
constexpr std::string_view kDirectoryNoteMark = "D1";

void PutNumber(std::string& note, std::uint64_t v) {
  for (; v >= 128; v >>= 7) note += static_cast<char>(0x80 | (v & 0x7F));
  note += static_cast<char>(v);
}

bool TakeNumber(std::string_view& note, std::uint64_t& v) {
  v = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    if (note.empty()) return false;
    const auto c = static_cast<unsigned char>(note.front());
    note.remove_prefix(1);
    v |= std::uint64_t(c & 0x7F) << shift;
    if (c < 0x80) return true;
  }
  return false;
}

std::string DirectoryNote(const StoredLists& found) {
  std::string note(kDirectoryNoteMark);
  note.reserve(note.size() + found.rows.size() * 4);
  PutNumber(note, found.reasons.size());
  for (const std::string& reason : found.reasons) {
    PutNumber(note, reason.size());
    note += reason;
  }
  PutNumber(note, found.rows.size());
  std::int64_t last = 0;
  for (const StoredList& row : found.rows) {
    const std::int64_t step = std::int64_t(row.block) - last;
    last = row.block;
    PutNumber(note, step < 0 ? (std::uint64_t(-step) << 1) - 1 : std::uint64_t(step) << 1);
    note += static_cast<char>(row.kind);
    PutNumber(note, row.length);
  }
  return note;
}

// The directory a note keeps; false, and `found` untouched, when it is no note of ours.
bool FromDirectoryNote(std::string_view note, StoredLists& found) {
  if (note.substr(0, kDirectoryNoteMark.size()) != kDirectoryNoteMark) return false;
  note.remove_prefix(kDirectoryNoteMark.size());
  StoredLists read;
  std::uint64_t count = 0;
  if (!TakeNumber(note, count) || count > note.size()) return false;
  for (std::uint64_t i = 0; i < count; ++i) {
    std::uint64_t length = 0;
    if (!TakeNumber(note, length) || length > note.size()) return false;
    read.reasons.emplace_back(note.substr(0, static_cast<std::size_t>(length)));
    note.remove_prefix(static_cast<std::size_t>(length));
  }
  if (!TakeNumber(note, count) || count > note.size()) return false;
  read.rows.reserve(static_cast<std::size_t>(count));
  std::int64_t last = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    std::uint64_t step = 0, length = 0;
    if (!TakeNumber(note, step) || note.empty()) return false;
    const auto kind = static_cast<unsigned char>(note.front());
    note.remove_prefix(1);
    if (!TakeNumber(note, length)) return false;
    const std::int64_t block =
        last + (step & 1 ? -std::int64_t((step + 1) >> 1) : std::int64_t(step >> 1));
    if (block <= 0 || block > std::int64_t(UINT32_MAX) ||
        kind > static_cast<unsigned char>(ListKind::kDamaged) ||
        (kind == static_cast<unsigned char>(ListKind::kDamaged) && length >= read.reasons.size()))
      return false;
    read.rows.push_back({static_cast<std::uint32_t>(block), static_cast<ListKind>(kind), length});
    last = block;
  }
  if (!note.empty()) return false;
  found = std::move(read);
  return true;
}

// The rows of the lists CAM.DBT holds, from a walk of its blocks and the list numbers the
// camshafts point at. `complete` is false when something got in the way of the reading (a lock, a
// failed read) that a later one may not meet.
StoredLists WalkStoredLists(hv::dbase::DbfAccess& db, int memo,
                            const CamReg::ListPointerSet& maker_of, bool& complete) {
  complete = true;
  StoredLists found;
  std::vector<StoredList>& lists = found.rows;
  lists.reserve(maker_of.size());
  // Which pointed-at lists the walk reached; the others are looked up on their own after it.
  std::vector<bool> reached(maker_of.size(), false);
  // The walk goes up the blocks, so the pointers are followed with it rather than searched.
  std::size_t next_pointer = 0;
  auto pointer = [&](std::uint32_t block) -> std::ptrdiff_t {
    while (next_pointer < maker_of.size() && maker_of[next_pointer].first < block) ++next_pointer;
    return next_pointer < maker_of.size() && maker_of[next_pointer].first == block
               ? static_cast<std::ptrdiff_t>(next_pointer)
               : -1;
  };
  auto kind_of = [&](std::ptrdiff_t at, std::string_view text) {
    if (at < 0) return GuessKind(text);
    return maker_of[static_cast<std::size_t>(at)].second ? ListKind::kMaker : ListKind::kOther;
  };
  auto damaged_row = [&](std::uint32_t block, std::string reason) {
    found.reasons.push_back(std::move(reason));
    return StoredList{block, ListKind::kDamaged, found.reasons.size() - 1};
  };
  // The memo file's blocks, text after text; a run of blocks that hold no text is one damaged
  // entry, from `damaged_from` for `damage`.
  std::uint32_t damaged_from = 0;
  std::string damage;
  auto close_damage = [&](std::uint32_t end) {
    if (damaged_from == 0) return;
    const std::uint32_t first = damaged_from;
    lists.push_back(damaged_row(first, (end - 1 == first ? "block " + std::to_string(first)
                                                         : "blocks " + std::to_string(first) +
                                                               " to " + std::to_string(end - 1)) +
                                           " skipped: " + damage));
    damaged_from = 0;
  };
  // The walk never goes past the file's end, whatever a read answers.
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(kMemoName, ec);
  const std::uintmax_t blocks = ec ? 0 : (size + kMemoBlockSize - 1) / kMemoBlockSize;
  // One text at `block`, read as it is; the block after it, where the walk goes on.
  std::uint32_t block = 1;
  auto take_text = [&](std::string_view text) {
    // What the text says is read first: when it is seen in place, a fault on the file's bytes
    // comes back to the walk before anything was changed for this block.
    const bool readable = text.find('\0') == std::string_view::npos;
    const std::ptrdiff_t at = readable && !text.empty() ? pointer(block) : -1;
    const ListKind kind = readable && !text.empty() ? kind_of(at, text) : ListKind::kDamaged;
    if (!readable) {
      if (damaged_from == 0) {
        damaged_from = block;
        damage = "no list text there";
      }
      ++block;
      return;
    }
    close_damage(block);
    if (!text.empty()) {
      lists.push_back({block, kind, text.size()});
      if (at >= 0) reached[static_cast<std::size_t>(at)] = true;
    }
    block += static_cast<std::uint32_t>(text.size() / kMemoBlockSize) + 1;
  };
  // The file seen in place, without a copy, where it can be; otherwise (or from where a fault on
  // its bytes stopped that walk) the texts come a run of about a megabyte at a time, each run
  // under one lock. After a damaged block the walk asks for the block after it.
  bool walked_in_place = false;
  if (block < blocks) {
    walked_in_place =
        db.WalkMemo(memo, block, [&](std::uint32_t, std::string_view text) -> std::uint32_t {
          take_text(text);
          return block < blocks ? block : 0;
        }) == status::kOk;
  }
  std::string buffer;
  std::vector<std::pair<std::uint32_t, std::string_view>> run;
  std::size_t next_in_run = 0;
  auto read_text = [&](std::uint32_t at, std::string_view& text) {
    if (next_in_run < run.size() && run[next_in_run].first == at) {
      text = run[next_in_run++].second;
      return status::kOk;
    }
    next_in_run = 0;
    Status st = db.ReadMemoRun(memo, at, kMemoRunBytes, buffer, run);
    if (st == status::kOk && (run.empty() || run[0].first != at)) st = status::kNoRecord;
    if (st != status::kOk) {
      run.clear();
      return st;
    }
    text = run[next_in_run++].second;
    return status::kOk;
  };
  std::string_view text;
  while (!walked_in_place && block < blocks) {
    const Status st = read_text(block, text);
    if (st == status::kNoRecord) break;
    if (st != status::kOk && st != status::kCorrupt) {
      // Not this block's fault (the file cannot be read or locked): the walk ends here, named.
      close_damage(block);
      complete = false;
      lists.push_back(damaged_row(block, "CAM.DBT not read from block " + std::to_string(block) +
                                             " on: " + std::string(StatusText(st))));
      break;
    }
    if (st != status::kOk) {
      if (damaged_from == 0) {
        damaged_from = block;
        damage = std::string(StatusText(st));
      }
      ++block;
      continue;
    }
    take_text(text);
  }
  close_damage(block);
  // Lists a camshaft points at that the walk did not reach (inside another text, or past the end).
  // The walk's entries come in block order.
  const std::size_t walked = lists.size();
  for (std::size_t i = 0; i < maker_of.size(); ++i) {
    if (reached[i]) continue;
    const auto [pointed, maker] = maker_of[i];
    const auto end = lists.begin() + static_cast<std::ptrdiff_t>(walked);
    const auto found_at =
        std::lower_bound(lists.begin(), end, pointed,
                         [](const StoredList& l, std::uint32_t b) { return l.block < b; });
    if (found_at != end && found_at->block == pointed) continue;
    std::string pointed_text;
    const Status st = db.ReadMemo(memo, std::to_string(pointed), pointed_text);
    if (st != status::kOk && st != status::kNoRecord && st != status::kCorrupt) complete = false;
    const ListKind kind = maker ? ListKind::kMaker : ListKind::kOther;
    if (st == status::kOk && pointed_text.find('\0') == std::string::npos) {
      lists.push_back({pointed, kind, pointed_text.size()});
    } else {
      lists.push_back(damaged_row(
          pointed, "list No. " + std::to_string(pointed) + " of a camshaft skipped: " +
                       (st != status::kOk ? std::string(StatusText(st)) : "no list text there")));
    }
  }
  // Newest first: the walk's entries are in block order already, the others are merged in.
  auto by_block = [](const StoredList& a, const StoredList& b) { return a.block < b.block; };
  const auto walk_end = lists.begin() + static_cast<std::ptrdiff_t>(walked);
  std::sort(walk_end, lists.end(), by_block);
  std::inplace_merge(lists.begin(), walk_end, lists.end(), by_block);
  std::reverse(lists.begin(), lists.end());
  return found;
}

// How CAM.DBF and CAM.DBT look now (see DbfAccess::LookAtTableAndMemo); empty when they cannot
// tell.
std::string LookOfSet(hv::dbase::DbfAccess& db, int memo, bool& settled) {
  std::string look;
  bool known = false;
  settled = false;
  int table = -1;
  if (db.OpenTable(kTableName, 0, table) != status::kOk) return look;
  if (db.LookAtTableAndMemo(table, memo, look, known, settled) != status::kOk || !known)
    look.clear();
  db.CloseTable(table);
  return look;
}

// The directory: what this run or a note in the user's cache folder kept of it while CAM.DBF and
// CAM.DBT still look as they did when it was read, or else read from them (the list numbers, then
// the walk). What is read is kept for the run when both files looked the same before and after,
// their last change was old enough to show in their look, and nothing got in the way of the
// reading; for a set of many lists, in a note too (never in the files). What is not kept is
// given in `unkept`.
const StoredLists& FindStoredLists(hv::dbase::DbfAccess& db, int memo, const Progress& progress,
                                   CamReg::KeptPointers& pointers, StoredLists& kept,
                                   StoredLists& unkept) {
  bool settled = false;
  const std::string look = LookOfSet(db, memo, settled);
  if (!look.empty() && look == kept.look) return kept;
  std::string note;
  if (!look.empty() && settled && hv::dbase::DbfAccess::NotedLargeFinding(look, note) &&
      FromDirectoryNote(note, unkept)) {
    kept = std::move(unkept);
    kept.look = look;
    return kept;
  }
  CamReg::ListPointerSet unkept_pointers;
  const CamReg::ListPointerSet& maker_of =
      ListPointers(db, memo, progress, pointers, unkept_pointers);
  bool complete = false;
  unkept = WalkStoredLists(db, memo, maker_of, complete);
  bool still_settled = false;
  if (!complete || look.empty() || !settled || pointers.look != look ||
      LookOfSet(db, memo, still_settled) != look) {
    kept = {};
    return unkept;
  }
  kept = std::move(unkept);
  kept.look = look;
  // A note that cannot be kept only costs the next run a reading of the set.
  if (kept.rows.size() > kNotedLists || maker_of.size() > kNotedLists)
    hv::dbase::DbfAccess::NoteLargeFinding(look, DirectoryNote(kept));
  return kept;
}

// The title a row shows: a list's read again from CAM.DBT, as long as its text is the one the walk
// found there.
std::string RowTitle(hv::dbase::DbfAccess& db, int memo, const StoredLists& found,
                     const StoredList& row) {
  if (row.kind == ListKind::kDamaged) return found.reasons[static_cast<std::size_t>(row.length)];
  std::string text;
  const Status st = db.ReadMemo(memo, std::to_string(row.block), text);
  if (st != status::kOk || text.size() != row.length || text.find('\0') != std::string::npos)
    return "(changed in CAM.DBT since this directory was read)";
  return TitleOf(text, row.kind);
}

}  // namespace

void CamReg::ShowStoredLists() {
  // The question's screen, to be put back exactly as it was.
  const hv::Console::State saved = con_.SaveState();

  // Kept open while the pages are shown: each page reads its titles.
  MemoSession session(*this);
  const int memo = session.handle();
  StoredLists unkept;
  const StoredLists& found = FindStoredLists(
      db_, memo,
      [this](std::uint32_t done, std::uint32_t count) {
        con_.MoveCursor(25, 1);
        con_.PrintText("Reading the list numbers of the camshafts: " + std::to_string(done) +
                       " of " + std::to_string(count));
        con_.Refresh();
      },
      kept_pointers_, kept_directory_, unkept);
  const std::vector<StoredList>& lists = found.rows;
  con_.SetTextWindow();
  const int pages =
      std::max(1, static_cast<int>((lists.size() + kListsPerPage - 1) / kListsPerPage));
  for (int page = 1; page <= pages; ++page) {
    con_.ClearScreen();
    con_.PrintAt(1, 27, "Lists held in CAM.DBT");
    con_.MoveCursor(1, 69);
    con_.PrintFormatted("Page ###", {static_cast<double>(page)});
    con_.PrintAt(3, 1, "List No.  Kind     Title (newest first)", kLineEnd);
    con_.PrintText(Repeat(static_cast<char>(196), 79), kLineEnd);
    const std::size_t first = static_cast<std::size_t>((page - 1) * kListsPerPage);
    for (std::size_t i = first; i < lists.size() && i < first + kListsPerPage; ++i) {
      const StoredList& l = lists[i];
      con_.PrintText(NumberField(static_cast<int>(std::min<std::uint32_t>(l.block, 99999999)), 8) +
                     "  " + KindWord(l.kind) + "  " + RowTitle(db_, memo, found, l).substr(0, 61));
      con_.PrintText("", kLineEnd);
    }
    if (page == pages) {
      con_.MoveCursor(23, 1);
      const auto held = std::count_if(lists.begin(), lists.end(), [](const StoredList& l) {
        return l.kind != ListKind::kDamaged;
      });
      con_.PrintText(held == 0 ? "CAM.DBT holds no list."
                               : std::to_string(held) + (held == 1 ? " list" : " lists"));
    }
    if (PressAnyKey() == hv::keys::Char(hv::keys::kEscape)) break;
  }

  // Back to the question's screen.
  con_.RestoreState(saved);
  con_.Refresh();
}

std::optional<int> CamReg::ListNumberAnswer(std::string_view typed) {
  // The rules of a number question: an empty answer is 0, anything but one number is refused.
  const std::string t = Trim(typed);
  if (t.empty()) return 0;
  const hv::LeadingNumber n = hv::ParseLeadingNumber(t);
  if (n.length == 0 || n.length != t.size() || !std::isfinite(n.value)) return std::nullopt;
  const auto value = hv::RoundToInt16(n.value);
  if (!value) return std::nullopt;
  return *value;
}

}  // namespace camreg
