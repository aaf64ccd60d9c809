#include "dbase/dbf_access.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <variant>

#include "dbase/dbf_table.h"
#include "dbase/file.h"
#include "dbase/finding_notes.h"
#include "dbase/key_expression.h"
#include "dbase/maintenance.h"
#include "dbase/memo_file.h"
#include "dbase/ndx_index.h"
#include "dbase/table_rewrite.h"
#include "dbase/undo_journal.h"

namespace hv::dbase {

namespace {

constexpr int kMaxHandles = 64;
// A handle names a slot and the slot's use count, so a handle kept after its close (a second
// close, a stale copy) is refused even when the slot has been given to another file since.
constexpr std::uint32_t kGenerations = 1u << 20;

// Which file a path names: a file written whole by another program (a rebuilt index, a packed
// table) is a new file under the old name, and a handle on the old one must not go on with it.
struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const FileId&) const = default;
};
bool IdOf(const std::string& path, FileId& id) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  id = {st.st_dev, st.st_ino};
  return true;
}

struct TableSlot {
  std::unique_ptr<DbfTable> table;
  bool changed = false;
  std::string name, path;
  FileId id;
  std::chrono::steady_clock::time_point looked;  // when `id` was last found at `path`
};
struct IndexSlot {
  std::unique_ptr<NdxIndex> index;
  std::string name, path;
  FileId id;
  std::chrono::steady_clock::time_point looked;  // when `id` was last found at `path`
  bool have_position = false;
  NdxEntry position;
  bool changed = false;
};
struct MemoSlot {
  std::unique_ptr<MemoFile> memo;
  File* file = nullptr;  // the memo's own, for its stamp
  std::string name, path;
  FileId id;
  std::chrono::steady_clock::time_point looked;  // when `id` was last found at `path`
  bool changed = false;
};
using Slot = std::variant<std::monostate, TableSlot, IndexSlot, MemoSlot>;

bool ValidName(std::string_view name) {
  if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '/' || c == '\\' || c == '\0') return false;
  return true;
}

}  // namespace

struct DbfAccess::Impl {
  std::vector<std::string> data_dirs;
  std::vector<Slot> slots = std::vector<Slot>(kMaxHandles);
  std::vector<std::uint32_t> generation = std::vector<std::uint32_t>(kMaxHandles, 0);

  std::string message;
  std::vector<std::string> notices;

  Status Fail(std::string_view name, Status s, std::string_view detail = {}) {
    message = StatusMessage(name, s, detail);
    return s;
  }
  // kReplaced when the file under a handle's name is no longer the one the handle has open.
  // A write to a table or memo file always looks (the layer looks again under the lock); an index
  // call looks when the last look is more than a moment old, so a scan of many calls costs a clock
  // reading a call, not a system call: an index replaced by a rebuild is left empty, so a call in
  // that moment fails with kReplaced rather than going on with the old one.
  template <typename T>
  Status Fresh(T& slot, bool writing = false) {
    const auto now = std::chrono::steady_clock::now();
    if (!writing && now - slot.looked < std::chrono::milliseconds(20)) return status::kOk;
    FileId id;
    if (IdOf(slot.path, id) && id == slot.id) {
      slot.looked = now;
      return status::kOk;
    }
    return Fail(slot.name, status::kReplaced);
  }
  // The message of a call's outcome: cleared when it succeeded.
  Status Result(std::string_view name, Status s) {
    if (s == status::kOk)
      message.clear();
    else
      message = StatusMessage(name, s);
    return s;
  }
  // The path a name means: in the current directory, then in the data directories (`local`
  // tells which), each under its exact name or the one name that differs only in case.
  Status Find(std::string_view name, std::string& path, bool& local) {
    const std::string n(name);
    for (std::size_t i = 0; i <= data_dirs.size(); ++i) {
      const std::string dir = i == 0 ? std::string() : data_dirs[i - 1] + "/";
      Status s = ResolveCase(dir + n, path);
      if (s == status::kAmbiguousName)
        return Fail(name, s, "more than one file has that name when case is ignored: " + path);
      if (s != status::kOk) continue;
      if (path != dir + n)
        notices.emplace_back(n)
            .append(": using ")
            .append(path)
            .append(", whose name differs in case");
      local = i == 0;
      return status::kOk;
    }
    return Fail(name, status::kNotFound);
  }
  Status OpenFile(std::string_view name, int mode, std::unique_ptr<File>& file, std::string& path) {
    message.clear();
    if (!ValidName(name)) return Fail(name, status::kBadName);
    if (mode != 0) return Fail(name, status::kBadMode);
    bool local = false;
    Status s = Find(name, path, local);
    if (s != status::kOk) return s;
    // The path is kept whole: the handle stays on this file if the program changes directory.
    if (!path.empty() && path[0] != '/') {
      char cwd[4096];
      if (::getcwd(cwd, sizeof cwd) != nullptr) path = std::string(cwd) + "/" + path;
    }
    s = local ? OpenPosixFile(path, true, false, file) : status::kReadOnly;
    if (s == status::kReadOnly) s = OpenPosixFile(path, false, false, file);
    if (s != status::kOk) return Fail(name, s);
    return status::kOk;
  }
  int FreeSlot() const {
    for (int i = 0; i < kMaxHandles; ++i)
      if (std::holds_alternative<std::monostate>(slots[i])) return i;
    return -1;
  }
  int HandleOf(int slot) const {
    return static_cast<int>(generation[slot]) * kMaxHandles + slot + 1;
  }
  // Slot of an open handle; -1 when the handle is not (or no longer) open.
  int SlotOf(int handle) const {
    if (handle < 1) return -1;
    const int slot = (handle - 1) % kMaxHandles;
    if (static_cast<std::uint32_t>((handle - 1) / kMaxHandles) != generation[slot]) return -1;
    return slot;
  }
  template <typename T>
  T* Get(int handle) {
    const int slot = SlotOf(handle);
    return slot < 0 ? nullptr : std::get_if<T>(&slots[slot]);
  }
  void Release(int handle) {
    const int slot = SlotOf(handle);
    slots[slot] = std::monostate{};
    generation[slot] = (generation[slot] + 1) % kGenerations;
  }
};

DbfAccess::DbfAccess(std::vector<std::string> data_dirs) : impl_(std::make_unique<Impl>()) {
  impl_->data_dirs = std::move(data_dirs);
}

DbfAccess::~DbfAccess() {
  try {
    for (int slot = 0; slot < kMaxHandles; ++slot) {
      const int h = impl_->HandleOf(slot);
      if (impl_->Get<TableSlot>(h)) CloseTable(h);
      if (impl_->Get<IndexSlot>(h)) CloseIndex(h);
      if (impl_->Get<MemoSlot>(h)) CloseMemo(h);
    }
  } catch (...) {
    // Out of memory for a message while closing: the files are closed by their owners all the same.
  }
}

// Tables.

Status DbfAccess::OpenTable(std::string_view name, int mode, int& handle) {
  const int slot = impl_->FreeSlot();
  std::unique_ptr<File> file;
  TableSlot t;
  Status s = impl_->OpenFile(name, mode, file, t.path);
  if (s != status::kOk) return s;
  if (slot < 0) return impl_->Fail(name, status::kTooManyOpen);
  // A load stopped before it was done leaves a journal of what it wrote over: the set is put back
  // as it was before the table is used.
  if (ChangeUnfinished(t.path)) {
    file.reset();
    bool undone = false;
    s = UndoStoppedChange(t.path, undone);
    if (s != status::kOk)
      return impl_->Fail(name, s,
                         s == status::kLocked ? "a load into it is running"
                                              : "a load into it stopped before it was done and "
                                                "cannot be taken back here");
    if (undone)
      impl_->notices.push_back(std::string(name) +
                               ": a load that had stopped before it was done was taken back");
    s = impl_->OpenFile(name, mode, file, t.path);
    if (s != status::kOk) return s;
  }
  // A pack stopped half-way leaves a journal and a set of old and new files that do not belong
  // together: it is finished before the table is used.
  if (std::vector<std::string> remaining; PackUnfinished(t.path, remaining)) {
    file.reset();
    bool finished = false;
    s = FinishPack(t.path, finished);
    if (s != status::kOk) {
      return impl_->Fail(name, s,
                         "a pack of it stopped half-way and cannot be finished here (dbtool "
                         "check names what is left)");
    }
    if (finished)
      impl_->notices.push_back(std::string(name) +
                               ": a pack that had stopped half-way was finished");
    s = impl_->OpenFile(name, mode, file, t.path);
    if (s != status::kOk) return s;
  }
  std::string why;
  s = DbfTable::Open(std::move(file), t.table, &why);
  if (s != status::kOk) return impl_->Fail(name, s, why);
  t.name = name;
  IdOf(t.path, t.id);
  impl_->slots[slot] = std::move(t);
  handle = impl_->HandleOf(slot);
  return status::kOk;
}

Status DbfAccess::CloseTable(int handle, int /*mode*/) {
  TableSlot* t = impl_->Get<TableSlot>(handle);
  if (!t) return status::kBadHandle;
  // The header (count and date) was written with every change; what is left is to make it durable.
  Status s = t->changed ? t->table->Sync() : status::kOk;
  impl_->Result(t->name, s);
  impl_->Release(handle);
  return s;
}

Status DbfAccess::ReadRecord(int handle, std::uint32_t record_number, std::string& record) {
  TableSlot* t = impl_->Get<TableSlot>(handle);
  if (!t) return status::kBadHandle;
  if (Status f = impl_->Fresh(*t)) return f;
  return t->table->ReadRecord(record_number, record);
}

Status DbfAccess::WriteRecord(int handle, std::uint32_t& record_number, std::string_view record) {
  TableSlot* t = impl_->Get<TableSlot>(handle);
  if (!t) return status::kBadHandle;
  if (Status f = impl_->Fresh(*t, true)) return f;
  if (record.size() != static_cast<std::size_t>(t->table->record_length()))
    return impl_->Fail(t->name, status::kRecordLength);
  if (!t->table->writable()) return impl_->Fail(t->name, status::kReadOnly);
  // A load killed while this table was open left its journal: the set goes back as it was before
  // anything is written on top of what the load had begun.
  if (ChangeUnfinished(t->path)) {
    bool undone = false;
    if (Status u = UndoStoppedChange(t->path, undone); u != status::kOk)
      return impl_->Fail(t->name, u, "a load into it is running or stopped half-way");
    if (undone)
      impl_->notices.push_back(t->name +
                               ": a load that had stopped before it was done was taken back");
  }
  Status s;
  if (record_number == 0) {
    std::uint32_t n = 0;
    s = t->table->AppendRecord(record, DbfTable::Today(), n);
    if (s == status::kOk) record_number = n;
  } else {
    s = t->table->WriteRecord(record_number, record, DbfTable::Today());
  }
  if (s == status::kOk) {
    t->changed = true;
    impl_->message.clear();
  } else {
    impl_->Fail(t->name, s, s == status::kHeaderMismatch ? t->table->fault() : std::string());
  }
  return s;
}

Status DbfAccess::GetField(int handle, int field_number, std::string_view record,
                           std::string& value) {
  TableSlot* t = impl_->Get<TableSlot>(handle);
  if (!t) return status::kBadHandle;
  const auto& fields = t->table->fields();
  if (field_number < 1 || field_number > static_cast<int>(fields.size())) return status::kBadField;
  if (record.size() != static_cast<std::size_t>(t->table->record_length()))
    return status::kRecordLength;
  const DbfField& f = fields[field_number - 1];
  value.assign(record.substr(f.offset, f.length));
  return status::kOk;
}

Status DbfAccess::PutField(int handle, int field_number, std::string_view value,
                           std::string& record) {
  TableSlot* t = impl_->Get<TableSlot>(handle);
  if (!t) return status::kBadHandle;
  const auto& fields = t->table->fields();
  if (field_number < 1 || field_number > static_cast<int>(fields.size())) return status::kBadField;
  const DbfField& f = fields[field_number - 1];
  if (value.size() != static_cast<std::size_t>(f.length)) return status::kFieldWidth;
  if (record.size() != static_cast<std::size_t>(t->table->record_length()))
    return status::kRecordLength;
  record.replace(f.offset, f.length, value);
  return status::kOk;
}

Status DbfAccess::ScanFields(
    int handle, const std::vector<int>& fields,
    const std::function<void(std::uint32_t, bool, const std::vector<std::string_view>&)>& visit) {
  TableSlot* t = impl_->Get<TableSlot>(handle);
  if (!t) return status::kBadHandle;
  if (Status f = impl_->Fresh(*t)) return f;
  const auto& all = t->table->fields();
  std::vector<const DbfField*> wanted;
  for (int n : fields) {
    if (n < 1 || n > static_cast<int>(all.size())) return status::kBadField;
    wanted.push_back(&all[static_cast<std::size_t>(n - 1)]);
  }
  std::vector<std::string_view> values(wanted.size());
  return ForEachRecord(*t->table, [&](std::uint32_t n, std::string_view record) {
    for (std::size_t i = 0; i < wanted.size(); ++i)
      values[i] = record.substr(wanted[i]->offset, wanted[i]->length);
    visit(n, record[0] == '*', values);
  });
}

Status DbfAccess::LookAtTable(int handle, std::string& look, bool& settled) {
  TableSlot* t = impl_->Get<TableSlot>(handle);
  if (!t) return status::kBadHandle;
  if (Status f = impl_->Fresh(*t)) return f;
  return hv::dbase::LookAtTable(*t->table, kSettledNs, look, settled);
}

Status DbfAccess::LookAtTableAndMemo(int table_handle, int memo_handle, std::string& look,
                                     bool& known, bool& settled) {
  TableSlot* t = impl_->Get<TableSlot>(table_handle);
  if (!t) return status::kBadHandle;
  if (Status f = impl_->Fresh(*t)) return f;
  MemoSlot* m = impl_->Get<MemoSlot>(memo_handle);
  if (!m) return status::kBadHandle;
  if (Status f = impl_->Fresh(*m)) return f;
  TableMemoState now;
  for (auto [file, stamp] :
       {std::pair{&t->table->file(), &now.table}, std::pair{m->file, &now.memo}}) {
    LockGuard lock(*file, LockKind::kShared);
    if (lock.status() != status::kOk) return lock.status();
    if (!file->Stamp(*stamp)) {
      known = settled = false;
      return status::kOk;
    }
  }
  timespec clock{};
  ::clock_gettime(CLOCK_REALTIME, &clock);
  const std::int64_t now_ns = std::int64_t(clock.tv_sec) * 1000000000 + clock.tv_nsec;
  // A time ahead of the clock is not settled either.
  const std::int64_t last = std::max(
      {now.table.modified_ns, now.table.changed_ns, now.memo.modified_ns, now.memo.changed_ns});
  look = FindingKey(now);
  known = true;
  settled = now_ns - last >= kSettledNs;
  return status::kOk;
}

bool DbfAccess::NoteFinding(std::string_view look, std::string_view finding) {
  return hv::dbase::NoteFinding(look, finding);
}

bool DbfAccess::NotedFinding(std::string_view look, std::string& finding) {
  return hv::dbase::NotedFinding(look, finding);
}

bool DbfAccess::NoteLargeFinding(std::string_view look, std::string_view finding) {
  return hv::dbase::NoteLargeFinding(look, finding);
}

bool DbfAccess::NotedLargeFinding(std::string_view look, std::string& finding) {
  return hv::dbase::NotedLargeFinding(look, finding);
}

Status DbfAccess::RecordCount(int handle, std::uint32_t& count) {
  TableSlot* t = impl_->Get<TableSlot>(handle);
  if (!t) return status::kBadHandle;
  if (Status f = impl_->Fresh(*t)) return f;
  Status s = t->table->Refresh();
  if (s == status::kOk) count = t->table->record_count();
  return s;
}

Status DbfAccess::RecordLength(int handle, int& length) {
  TableSlot* t = impl_->Get<TableSlot>(handle);
  if (!t) return status::kBadHandle;
  length = t->table->record_length();
  return status::kOk;
}

// Indexes.

Status DbfAccess::OpenIndex(std::string_view name, int mode, int& handle) {
  const int slot = impl_->FreeSlot();
  std::unique_ptr<File> file;
  IndexSlot ix;
  Status s = impl_->OpenFile(name, mode, file, ix.path);
  if (s != status::kOk) return s;
  if (slot < 0) return impl_->Fail(name, status::kTooManyOpen);
  s = NdxIndex::Open(std::move(file), ix.index);
  if (s == status::kUnsupported) return impl_->Fail(name, s, "an index of numeric or date keys");
  if (s == status::kCorrupt) return impl_->Fail(name, s, "not an index, or a damaged one");
  if (s != status::kOk) return impl_->Fail(name, s);
  ix.name = name;
  IdOf(ix.path, ix.id);
  impl_->slots[slot] = std::move(ix);
  handle = impl_->HandleOf(slot);
  return status::kOk;
}

Status DbfAccess::CloseIndex(int handle) {
  IndexSlot* ix = impl_->Get<IndexSlot>(handle);
  if (!ix) return status::kBadHandle;
  Status s = ix->changed ? ix->index->Sync() : status::kOk;
  impl_->Result(ix->name, s);
  impl_->Release(handle);
  return s;
}

Status DbfAccess::FindKey(int handle, std::string& key, int mode, std::uint32_t& record_number) {
  IndexSlot* ix = impl_->Get<IndexSlot>(handle);
  if (!ix) return status::kBadHandle;
  if (Status f = impl_->Fresh(*ix)) return f;
  NdxEntry found;
  Status s;
  if (mode == 0) {
    s = ix->index->Find(key, found);
    if (s != status::kOk) {
      ix->have_position = false;
      return s;
    }
  } else if (mode == 1) {
    if (!ix->have_position) return status::kNoPosition;
    s = ix->index->Next(ix->position, found);
    if (s != status::kOk) return s;
  } else {
    return status::kBadFindMode;
  }
  ix->position = found;
  ix->have_position = true;
  key = found.key;
  record_number = found.record;
  return status::kOk;
}

Status DbfAccess::ReadIndexed(int index_handle, int table_handle, std::string_view key, int mode,
                              std::size_t count, std::vector<IndexedRecord>& out) {
  IndexSlot* ix = impl_->Get<IndexSlot>(index_handle);
  if (!ix) return status::kBadHandle;
  TableSlot* t = nullptr;
  if (table_handle != 0 && !(t = impl_->Get<TableSlot>(table_handle))) return status::kBadHandle;
  if (Status f = impl_->Fresh(*ix)) return f;
  if (t != nullptr)
    if (Status f = impl_->Fresh(*t)) return f;
  std::vector<NdxEntry> entries;
  Status s;
  if (mode == 0) {
    s = ix->index->FindEntries(key, count, entries);
    if (s != status::kOk) {
      ix->have_position = false;
      return s;
    }
  } else if (mode == 1) {
    if (!ix->have_position) return status::kNoPosition;
    s = ix->index->NextEntries(ix->position, count, entries);
    if (s != status::kOk) return s;
  } else {
    return status::kBadFindMode;
  }
  std::vector<std::string> records;
  std::vector<Status> statuses;
  Status rs = status::kOk;
  if (t && !entries.empty()) {
    std::vector<std::uint32_t> numbers;
    numbers.reserve(entries.size());
    for (const NdxEntry& e : entries) numbers.push_back(e.record);
    rs = t->table->ReadRecordList(numbers, records, statuses);
  }
  std::vector<IndexedRecord> got;
  got.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    IndexedRecord& r = got.emplace_back();
    r.key = std::move(entries[i].key);
    r.record_number = entries[i].record;
    if (t) {
      r.status = rs != status::kOk ? rs : statuses[i];
      if (rs == status::kOk) r.record = std::move(records[i]);
    }
  }
  if (!got.empty()) {
    ix->position = {got.back().key, got.back().record_number};
    ix->have_position = true;
  }
  out = std::move(got);
  return status::kOk;
}

Status DbfAccess::AddKey(int handle, std::string_view key, std::uint32_t record_number) {
  IndexSlot* ix = impl_->Get<IndexSlot>(handle);
  if (!ix) return status::kBadHandle;
  if (Status f = impl_->Fresh(*ix)) return f;
  Status s = ix->index->Add(key, record_number);
  if (s == status::kOk) ix->changed = true;
  return impl_->Result(ix->name, s);
}

Status DbfAccess::DeleteKey(int handle, std::string_view key, std::uint32_t record_number) {
  IndexSlot* ix = impl_->Get<IndexSlot>(handle);
  if (!ix) return status::kBadHandle;
  if (Status f = impl_->Fresh(*ix)) return f;
  Status s = ix->index->Delete(key, record_number);
  if (s == status::kOk) ix->changed = true;
  return impl_->Result(ix->name, s);
}

Status DbfAccess::IndexExpression(int handle, std::string& expression) {
  IndexSlot* ix = impl_->Get<IndexSlot>(handle);
  if (!ix) return status::kBadHandle;
  expression = ix->index->expression();
  return status::kOk;
}

Status DbfAccess::RecordsInKeyOrder(int table_handle, std::string_view expression, int key_length,
                                    std::vector<std::uint32_t>& records) {
  TableSlot* t = impl_->Get<TableSlot>(table_handle);
  if (!t) return status::kBadHandle;
  if (Status f = impl_->Fresh(*t)) return f;
  std::vector<std::uint32_t> out;
  Status s = LiveRecordsInKeyOrder(*t->table, expression, key_length, out);
  if (s != status::kOk) return impl_->Fail(t->name, s);
  impl_->message.clear();
  records = std::move(out);
  return status::kOk;
}

Status DbfAccess::KeyLength(int handle, int& length) {
  IndexSlot* ix = impl_->Get<IndexSlot>(handle);
  if (!ix) return status::kBadHandle;
  length = ix->index->key_length();
  return status::kOk;
}

Status DbfAccess::CheckIndex(int table_handle, int index_handle, bool& matches, std::string& reason,
                             IndexNote use, const std::vector<int>& key_fields) {
  TableSlot* t = impl_->Get<TableSlot>(table_handle);
  IndexSlot* ix = impl_->Get<IndexSlot>(index_handle);
  if (!t || !ix) return status::kBadHandle;
  if (Status f = impl_->Fresh(*t)) return f;
  if (Status f = impl_->Fresh(*ix)) return f;
  // A table and its indexes belong together only in one folder: an index found elsewhere (the
  // installed one beside a table of the user's own) is not this table's, whatever it holds.
  auto folder = [](const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
  };
  if (folder(t->path) != folder(ix->path)) {
    impl_->message.clear();
    matches = false;
    reason = ix->name + ": it is in " + folder(ix->path) + ", not in the folder of " + t->name;
    return status::kOk;
  }
  // An index built on another key agrees with the table in every entry, and answers wrongly.
  if (!key_fields.empty()) {
    KeyExpression expr;
    const bool parsed =
        KeyExpression::Parse(ix->index->expression(), *t->table, expr) == status::kOk;
    if (!parsed || expr.fields() != key_fields) {
      impl_->message.clear();
      matches = false;
      const std::string wanted = KeyExpression::OfFields(*t->table, key_fields);
      reason = ix->name + ": its key is " + ix->index->expression() + ", not " +
               (wanted.empty() ? std::string("a key of ") + t->name : wanted);
      return status::kOk;
    }
  }
  IndexMatch m;
  Status s = CheckIndexMatches(*t->table, *ix->index, m, use);
  if (s != status::kOk) return impl_->Fail(t->name, s);
  impl_->message.clear();
  matches = m.matches;
  reason = m.matches ? std::string() : ix->name + ": " + m.reason;
  return status::kOk;
}

Status DbfAccess::RebuildIndex(int table_handle, int index_handle, std::uint32_t& entries,
                               const std::vector<int>& key_fields) {
  TableSlot* t = impl_->Get<TableSlot>(table_handle);
  IndexSlot* ix = impl_->Get<IndexSlot>(index_handle);
  if (!t || !ix) return status::kBadHandle;
  if (!ix->index->writable()) return impl_->Fail(ix->name, status::kReadOnly);
  std::uint32_t n = 0;
  std::string expression;
  if (!key_fields.empty()) {
    expression = KeyExpression::OfFields(*t->table, key_fields);
    if (expression.empty()) return impl_->Fail(t->name, status::kBadField);
  }
  Status s = ReindexFile(*t->table, ix->path, n, expression);
  if (s == status::kHeaderMismatch) return impl_->Fail(t->name, s, t->table->LayoutFault());
  if (s != status::kOk) return impl_->Fail(ix->name, s);
  // The handle goes on to the new file.
  std::unique_ptr<File> file;
  std::unique_ptr<NdxIndex> fresh;
  s = OpenPosixFile(ix->path, true, false, file);
  if (s == status::kOk) s = NdxIndex::Open(std::move(file), fresh);
  if (s != status::kOk) return impl_->Fail(ix->name, s);
  ix->index = std::move(fresh);
  IdOf(ix->path, ix->id);
  ix->have_position = false;
  ix->changed = false;
  impl_->message.clear();
  entries = n;
  return status::kOk;
}

// Memo files.

Status DbfAccess::OpenMemo(std::string_view name, int mode, int& handle) {
  const int slot = impl_->FreeSlot();
  std::unique_ptr<File> file;
  MemoSlot m;
  Status s = impl_->OpenFile(name, mode, file, m.path);
  if (s != status::kOk) return s;
  if (slot < 0) return impl_->Fail(name, status::kTooManyOpen);
  m.file = file.get();
  s = MemoFile::Open(std::move(file), m.memo);
  if (s != status::kOk) return impl_->Fail(name, s);
  m.name = name;
  IdOf(m.path, m.id);
  impl_->slots[slot] = std::move(m);
  handle = impl_->HandleOf(slot);
  return status::kOk;
}

Status DbfAccess::CloseMemo(int handle, int /*mode*/) {
  MemoSlot* m = impl_->Get<MemoSlot>(handle);
  if (!m) return status::kBadHandle;
  // The next free block was written with every text; the close makes it durable.
  Status s = m->changed ? m->memo->Sync() : status::kOk;
  impl_->Result(m->name, s);
  impl_->Release(handle);
  return s;
}

Status DbfAccess::ReadMemo(int handle, std::string_view list_number, std::string& text) {
  MemoSlot* m = impl_->Get<MemoSlot>(handle);
  if (!m) return status::kBadHandle;
  if (Status f = impl_->Fresh(*m)) return f;
  std::uint32_t block = 0;
  if (!ParseListNumber(list_number, block)) return status::kBadListNumber;
  return m->memo->Read(block, text);
}

Status DbfAccess::ReadMemoRun(int handle, std::uint32_t first_block, std::size_t bytes,
                              std::string& buffer,
                              std::vector<std::pair<std::uint32_t, std::string_view>>& texts) {
  MemoSlot* m = impl_->Get<MemoSlot>(handle);
  if (!m) return status::kBadHandle;
  if (Status f = impl_->Fresh(*m)) return f;
  return m->memo->ReadRun(first_block, bytes, buffer, texts);
}

Status DbfAccess::WalkMemo(
    int handle, std::uint32_t first_block,
    const std::function<std::uint32_t(std::uint32_t, std::string_view)>& visit) {
  MemoSlot* m = impl_->Get<MemoSlot>(handle);
  if (!m) return status::kBadHandle;
  if (Status f = impl_->Fresh(*m)) return f;
  return m->memo->WalkTexts(first_block, visit);
}

Status DbfAccess::WriteMemo(int handle, std::string_view text, std::string& list_number) {
  MemoSlot* m = impl_->Get<MemoSlot>(handle);
  if (!m) return status::kBadHandle;
  if (Status f = impl_->Fresh(*m, true)) return f;
  std::uint32_t block = 0;
  Status s = m->memo->Append(text, block);
  if (s != status::kOk) return impl_->Result(m->name, s);
  impl_->message.clear();
  m->changed = true;
  list_number = MemoListNumber(block);
  return status::kOk;
}

// Messages and checks before a change.

Status DbfAccess::CheckWritable(const std::vector<std::string>& names, bool and_folder) {
  impl_->message.clear();
  if (and_folder && ::access(".", W_OK | X_OK) != 0)
    return impl_->Fail(names.empty() ? std::string(".") : names.front(), status::kFolderReadOnly);
  for (const std::string& name : names) {
    if (!ValidName(name)) return impl_->Fail(name, status::kBadName);
    std::string path;
    bool local = false;
    Status s = impl_->Find(name, path, local);
    if (s != status::kOk) return s;
    s = local ? CheckWritablePath(path) : status::kReadOnly;
    if (s != status::kOk) return impl_->Fail(name, s);
  }
  return status::kOk;
}

const std::string& DbfAccess::LastMessage() const { return impl_->message; }

std::string DbfAccess::Message(int handle, Status s) const {
  std::string name;
  if (auto* t = impl_->Get<TableSlot>(handle)) name = t->name;
  if (auto* ix = impl_->Get<IndexSlot>(handle)) name = ix->name;
  if (auto* m = impl_->Get<MemoSlot>(handle)) name = m->name;
  return StatusMessage(name, s);
}

std::vector<std::string> DbfAccess::TakeNotices() {
  std::vector<std::string> out;
  out.swap(impl_->notices);
  return out;
}

}  // namespace hv::dbase
