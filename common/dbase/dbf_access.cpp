#include "dbase/dbf_access.h"

#include <memory>
#include <variant>

#include "dbase/dbf_table.h"
#include "dbase/file.h"
#include "dbase/memo_file.h"
#include "dbase/ndx_index.h"

namespace hv::dbase {

namespace {

constexpr int kMaxHandles = 64;
// A handle names a slot and the slot's use count, so a handle kept after its close (a second
// close, a stale copy) is refused even when the slot has been given to another file since.
constexpr std::uint32_t kGenerations = 1u << 20;

struct TableSlot {
  std::unique_ptr<DbfTable> table;
  bool changed = false;
};
struct IndexSlot {
  std::unique_ptr<NdxIndex> index;
  bool have_position = false;
  NdxEntry position;
  bool changed = false;
};
struct MemoSlot {
  std::unique_ptr<MemoFile> memo;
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

  Status OpenFile(std::string_view name, int mode, std::unique_ptr<File>& file) {
    if (!ValidName(name)) return status::kBadName;
    if (mode != 0) return status::kBadMode;
    const std::string n(name);
    Status s = OpenPosixFile(n, true, false, file);
    if (s == status::kReadOnly) s = OpenPosixFile(n, false, false, file);
    if (s != status::kNotFound) return s;
    for (const std::string& dir : data_dirs) {
      s = OpenPosixFile(dir + "/" + n, false, false, file);
      if (s != status::kNotFound) return s;
    }
    return status::kNotFound;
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
  for (int slot = 0; slot < kMaxHandles; ++slot) {
    const int h = impl_->HandleOf(slot);
    if (impl_->Get<TableSlot>(h)) CloseTable(h);
    if (impl_->Get<IndexSlot>(h)) CloseIndex(h);
    if (impl_->Get<MemoSlot>(h)) CloseMemo(h);
  }
}

// Tables.

Status DbfAccess::OpenTable(std::string_view name, int mode, int& handle) {
  const int slot = impl_->FreeSlot();
  std::unique_ptr<File> file;
  Status s = impl_->OpenFile(name, mode, file);
  if (s != status::kOk) return s;
  if (slot < 0) return status::kTooManyOpen;
  TableSlot t;
  s = DbfTable::Open(std::move(file), t.table);
  if (s != status::kOk) return s;
  impl_->slots[slot] = std::move(t);
  handle = impl_->HandleOf(slot);
  return status::kOk;
}

Status DbfAccess::CloseTable(int handle, int /*mode*/) {
  TableSlot* t = impl_->Get<TableSlot>(handle);
  if (!t) return status::kBadHandle;
  // The header (count and date) was written with every change; what is left is to make it durable.
  Status s = t->changed ? t->table->Sync() : status::kOk;
  impl_->Release(handle);
  return s;
}

Status DbfAccess::ReadRecord(int handle, std::uint32_t record_number, std::string& record) {
  TableSlot* t = impl_->Get<TableSlot>(handle);
  if (!t) return status::kBadHandle;
  return t->table->ReadRecord(record_number, record);
}

Status DbfAccess::WriteRecord(int handle, std::uint32_t& record_number, std::string_view record) {
  TableSlot* t = impl_->Get<TableSlot>(handle);
  if (!t) return status::kBadHandle;
  if (record.size() != static_cast<std::size_t>(t->table->record_length()))
    return status::kRecordLength;
  if (!t->table->writable()) return status::kReadOnly;
  Status s;
  if (record_number == 0) {
    std::uint32_t n = 0;
    s = t->table->AppendRecord(record, DbfTable::Today(), n);
    if (s == status::kOk) record_number = n;
  } else {
    s = t->table->WriteRecord(record_number, record, DbfTable::Today());
  }
  if (s == status::kOk) t->changed = true;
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

Status DbfAccess::RecordCount(int handle, std::uint32_t& count) {
  TableSlot* t = impl_->Get<TableSlot>(handle);
  if (!t) return status::kBadHandle;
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
  Status s = impl_->OpenFile(name, mode, file);
  if (s != status::kOk) return s;
  if (slot < 0) return status::kTooManyOpen;
  IndexSlot ix;
  s = NdxIndex::Open(std::move(file), ix.index);
  if (s != status::kOk) return s;
  impl_->slots[slot] = std::move(ix);
  handle = impl_->HandleOf(slot);
  return status::kOk;
}

Status DbfAccess::CloseIndex(int handle) {
  IndexSlot* ix = impl_->Get<IndexSlot>(handle);
  if (!ix) return status::kBadHandle;
  Status s = ix->changed ? ix->index->Sync() : status::kOk;
  impl_->Release(handle);
  return s;
}

Status DbfAccess::FindKey(int handle, std::string& key, int mode, std::uint32_t& record_number) {
  IndexSlot* ix = impl_->Get<IndexSlot>(handle);
  if (!ix) return status::kBadHandle;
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

Status DbfAccess::AddKey(int handle, std::string_view key, std::uint32_t record_number) {
  IndexSlot* ix = impl_->Get<IndexSlot>(handle);
  if (!ix) return status::kBadHandle;
  Status s = ix->index->Add(key, record_number);
  if (s == status::kOk) ix->changed = true;
  return s;
}

Status DbfAccess::DeleteKey(int handle, std::string_view key, std::uint32_t record_number) {
  IndexSlot* ix = impl_->Get<IndexSlot>(handle);
  if (!ix) return status::kBadHandle;
  Status s = ix->index->Delete(key, record_number);
  if (s == status::kOk) ix->changed = true;
  return s;
}

Status DbfAccess::KeyLength(int handle, int& length) {
  IndexSlot* ix = impl_->Get<IndexSlot>(handle);
  if (!ix) return status::kBadHandle;
  length = ix->index->key_length();
  return status::kOk;
}

// Memo files.

Status DbfAccess::OpenMemo(std::string_view name, int mode, int& handle) {
  const int slot = impl_->FreeSlot();
  std::unique_ptr<File> file;
  Status s = impl_->OpenFile(name, mode, file);
  if (s != status::kOk) return s;
  if (slot < 0) return status::kTooManyOpen;
  MemoSlot m;
  s = MemoFile::Open(std::move(file), m.memo);
  if (s != status::kOk) return s;
  impl_->slots[slot] = std::move(m);
  handle = impl_->HandleOf(slot);
  return status::kOk;
}

Status DbfAccess::CloseMemo(int handle, int /*mode*/) {
  MemoSlot* m = impl_->Get<MemoSlot>(handle);
  if (!m) return status::kBadHandle;
  // The next free block was written with every text; the close makes it durable.
  Status s = m->changed ? m->memo->Sync() : status::kOk;
  impl_->Release(handle);
  return s;
}

Status DbfAccess::ReadMemo(int handle, std::string_view list_number, std::string& text) {
  MemoSlot* m = impl_->Get<MemoSlot>(handle);
  if (!m) return status::kBadHandle;
  std::uint32_t block = 0;
  if (!ParseListNumber(list_number, block)) return status::kBadListNumber;
  return m->memo->Read(block, text);
}

Status DbfAccess::WriteMemo(int handle, std::string_view text, std::string& list_number) {
  MemoSlot* m = impl_->Get<MemoSlot>(handle);
  if (!m) return status::kBadHandle;
  std::uint32_t block = 0;
  Status s = m->memo->Append(text, block);
  if (s != status::kOk) return s;
  m->changed = true;
  list_number = MemoListNumber(block);
  return status::kOk;
}

}  // namespace hv::dbase
