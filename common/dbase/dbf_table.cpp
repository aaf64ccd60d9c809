#include "dbase/dbf_table.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "dbase/dbf_layout.h"

namespace hv::dbase {

namespace {
constexpr int kMaxFields = 255;  // dBASE III allows 128; other writers go further
using dbf::kEndMark;
using dbf::kTerminator;

// Compares without regard to case. The casts matter: toupper is undefined for a negative char,
// which bytes above 0x7F would give where char is signed.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}
}  // namespace

// Goes by the field descriptors, not by the version byte in the header.
bool DbfTable::has_memo_fields() const {
  return std::any_of(fields_.begin(), fields_.end(),
                     [](const DbfField& f) { return f.type == 'M'; });
}

// Field numbers start at 1, so 0 can mean that no field has the name. With duplicate names the
// first one wins.
int DbfTable::FieldIndex(std::string_view name) const {
  for (std::size_t i = 0; i < fields_.size(); ++i)
    if (SameName(fields_[i].name, name)) return static_cast<int>(i) + 1;
  return 0;
}

DbfDate DbfTable::Today() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

Status DbfTable::Open(std::unique_ptr<File> file, std::unique_ptr<DbfTable>& out,
                      std::string* why) {
  std::unique_ptr<DbfTable> t(new DbfTable(std::move(file)));
  LockGuard lock(*t->file_, LockKind::kShared);
  if (lock.status() != status::kOk) return lock.status();
  Status s = t->LookAtHeader(false);
  auto fail = [&](Status st, std::string words) {
    if (why) *why = std::move(words);
    return st;
  };
  if (s != status::kOk) return fail(s, t->fault_);
  // Field descriptors: up to the 0x0D terminator, within the header length.
  std::string desc(static_cast<std::size_t>(t->header_length_ - 32), '\0');
  s = t->file_->ReadExact(32, desc.data(), desc.size());
  if (s != status::kOk) return fail(s, "");
  int offset = 1;
  std::size_t pos = 0;
  while (pos < desc.size()) {
    const auto* d = reinterpret_cast<const unsigned char*>(desc.data() + pos);
    if (d[0] == kTerminator) {
      t->descriptors_end_ = static_cast<int>(32 + pos + 1);
      break;
    }
    if (pos + 32 > desc.size()) break;
    DbfField f;
    std::size_t len = 0;
    while (len < dbf::kFieldNameSize && d[len] != 0) ++len;
    f.name.assign(reinterpret_cast<const char*>(d), len);
    while (!f.name.empty() && f.name.back() == ' ') f.name.pop_back();
    f.type = static_cast<char>(std::toupper(d[dbf::kFieldType]));
    f.length = d[dbf::kFieldLength];
    f.decimals = d[dbf::kFieldDecimals];
    if (f.length == 0 || f.name.empty())
      return fail(status::kCorrupt,
                  "field " + std::to_string(t->fields_.size() + 1) + " has no name or no length");
    f.offset = offset;
    offset += f.length;
    t->fields_.push_back(std::move(f));
    if (t->fields_.size() > static_cast<std::size_t>(kMaxFields))
      return fail(status::kCorrupt, "more than " + std::to_string(kMaxFields) + " fields");
    pos += 32;
  }
  // A missing terminator is tolerated for reading: the header length says where data starts.
  if (t->fields_.empty()) return fail(status::kCorrupt, "no field descriptors");
  if (offset > t->record_length_)
    return fail(status::kCorrupt, "the fields add up to " + std::to_string(offset) +
                                      " bytes a record, the header says " +
                                      std::to_string(t->record_length_));
  t->layout_ok_ = t->LayoutFault().empty();  // now that the fields are known
  out = std::move(t);
  return status::kOk;
}

Status DbfTable::ReadHeader() {
  unsigned char h[32];
  fault_.clear();
  std::uint64_t size = 0;
  Status s = file_->Size(size);
  if (s != status::kOk) return s;
  s = file_->ReadExact(0, h, sizeof h);
  if (s == status::kCorrupt)
    fault_ = "too short for a table header (" + std::to_string(size) + " bytes)";
  if (s != status::kOk) return s;
  const unsigned char version = h[0];
  if (version != kDbfVersion && version != kDbfVersionMemo) {
    char b[8];
    std::snprintf(b, sizeof b, "0x%02X", version);
    fault_ = std::string("not a dBASE III table (first byte ") + b + ")";
    return status::kUnsupported;
  }
  const int header_length = Get16(h + dbf::kHeaderLength);
  const int record_length = Get16(h + dbf::kRecordLength);
  if (header_length < 32 + 32 + 1 || record_length < 2) {
    fault_ = "header length " + std::to_string(header_length) + " or record length " +
             std::to_string(record_length) + " too small";
    return status::kCorrupt;
  }
  if (static_cast<std::uint64_t>(header_length) > size) {
    fault_ = "header length " + std::to_string(header_length) + " beyond the end of the file (" +
             std::to_string(size) + " bytes)";
    return status::kCorrupt;
  }
  if (header_length_ != 0 && (header_length != header_length_ || record_length != record_length_)) {
    fault_ = "header and record lengths changed while the table was open";
    return status::kCorrupt;  // the layout changed under us
  }
  version_ = version;
  header_length_ = header_length;
  record_length_ = record_length;
  stored_count_ = Get32(h + dbf::kRecordCount);
  const std::uint64_t fit = (size - static_cast<std::uint64_t>(header_length)) /
                            static_cast<std::uint64_t>(record_length);
  record_count_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(stored_count_, fit));
  // Year: dBASE writes year - 1900, some writers year mod 100.
  int y = h[dbf::kUpdated];
  last_update_.year = y < 80 ? 2000 + y : 1900 + y;
  last_update_.month = h[dbf::kUpdated + 1];
  last_update_.day = h[dbf::kUpdated + 2];
  file_size_ = size;
  return status::kOk;
}

int DbfTable::fields_length() const {
  int n = 1;
  for (const DbfField& f : fields_) n += f.length;
  return n;
}

std::string DbfTable::LayoutFault() const {
  std::string fault = LengthsFault();
  if (!fault.empty()) return fault;
  // A count above the records the file holds: the file was cut, or the count is wrong. Either
  // way a write would hide or overwrite records the count names.
  if (stored_count_ > record_count_)
    return "the header counts " + std::to_string(stored_count_) + " records, the file holds " +
           std::to_string(record_count_) + (tail_bytes() > 1 ? " and part of another" : "");
  // Part of a record after the counted ones is what an append killed in its record write leaves,
  // and the next append writes over it. A whole record is an append whose count was never
  // written: it is a record, and writing over it would lose it.
  if (tail_bytes() >= std::uint64_t(record_length_)) {
    const std::uint64_t whole = tail_bytes() / record_length_;
    return "the header counts " + std::to_string(record_count_) + " records, the file holds " +
           std::to_string(record_count_ + whole) + " whole records" +
           (tail_bytes() > std::uint64_t(record_length_) + 1
                ? " (more than one unfinished append leaves)"
                : " (the last one written by an append that stopped before it counted it)");
  }
  return {};
}

std::string DbfTable::LengthsFault() const {
  if (fields_length() != record_length_)
    return "the header says records of " + std::to_string(record_length_) +
           " bytes, the fields add up to " + std::to_string(fields_length());
  // One byte after the terminator is a variant other writers use; more means the header length
  // is wrong and every record would be read from the wrong place.
  if (descriptors_end_ != 0 && header_length_ != descriptors_end_ &&
      header_length_ != descriptors_end_ + 1)
    return "the header says the records start at byte " + std::to_string(header_length_) +
           ", the field descriptors end at byte " + std::to_string(descriptors_end_);
  return {};
}

// The header as last read when the file's stamp shows that nothing changed the file since and the
// table was left whole then (the count is of every record the file holds, no append half done, so
// a writer that has yet to write its count cannot be missed); read again otherwise.
Status DbfTable::LookAtHeader(bool for_write) {
  FileStamp now;
  const bool known = file_->Stamp(now);
  // A write also needs layout_ok_. Without it the header is read again, so that ReadHeaderForWrite
  // can return kHeaderMismatch with its words in fault_.
  if (known && header_seen_ && now == seen_ && (!for_write || layout_ok_)) return status::kOk;
  header_seen_ = false;
  Status s = for_write ? ReadHeaderForWrite() : ReadHeader();
  if (s != status::kOk) return s;
  seen_ = now;
  // The stamp was taken before the header was read; if the two sizes differ, the stamp does not
  // belong to this header and must not vouch for it.
  KeepHeader(known && now.size == file_size_);
  return status::kOk;
}

void DbfTable::KeepHeader(bool stamp_known) {
  layout_ok_ = LayoutFault().empty();
  header_seen_ = stamp_known && stored_count_ == record_count_ && tail_bytes() <= 1;
}

// After a write of ours, under its lock: the header as we left it, with the file's new stamp.
void DbfTable::KeepStampAfterWrite() {
  FileStamp now;
  // The size must be the one the write should have left; otherwise the next call reads the header
  // again.
  const bool known = file_->Stamp(now) && now.size == file_size_;
  seen_ = now;
  KeepHeader(known);
}

Status DbfTable::ReadHeaderForWrite() {
  Status s = ReadHeader();
  if (s != status::kOk) return s;
  fault_ = LayoutFault();
  return fault_.empty() ? status::kOk : status::kHeaderMismatch;
}

void DbfTable::Restore(std::uint64_t at, const std::string& old_tail, std::uint64_t old_size,
                       const unsigned char* old_header) {
  // Best effort: each step is tried even when one before it failed.
  header_seen_ = false;
  file_->WriteAt(0, old_header, 8);
  file_->Truncate(old_size);
  if (!old_tail.empty()) file_->WriteAt(at, old_tail.data(), old_tail.size());
  stored_count_ = Get32(old_header + dbf::kRecordCount);
  file_size_ = old_size;
}

// Drops the kept header first, so the file is read again even when its stamp looks unchanged.
Status DbfTable::Refresh() {
  LockGuard lock(*file_, LockKind::kShared);
  if (lock.status() != status::kOk) return lock.status();
  header_seen_ = false;
  return LookAtHeader(false);
}

Status DbfTable::ReadRecord(std::uint32_t n, std::string& record) {
  LockGuard lock(*file_, LockKind::kShared);
  if (lock.status() != status::kOk) return lock.status();
  // Reading does not ask for a sound layout: a table that the write calls refuse with
  // kHeaderMismatch can still be read.
  Status s = LookAtHeader(false);
  if (s != status::kOk) return s;
  if (n == 0 || n > record_count_) return status::kNoRecord;
  // Read into a buffer kept for it, so that `record` stays as it was on a failure and a caller
  // reading record after record into one string costs no allocation.
  read_buffer_.resize(static_cast<std::size_t>(record_length_));
  // Record numbers start at 1: with a header of 97 and records of 16, record 3 starts at 97 + 2 *
  // 16 = 129. The product is taken in 64 bits because a large table would overflow 32.
  s = file_->ReadExact(header_length_ + std::uint64_t(n - 1) * record_length_, read_buffer_.data(),
                       read_buffer_.size());
  if (s != status::kOk) return s;
  record.assign(read_buffer_);
  return status::kOk;
}

Status DbfTable::ReadRecords(std::uint32_t first, std::uint32_t count, std::string& buffer) {
  LockGuard lock(*file_, LockKind::kShared);
  if (lock.status() != status::kOk) return lock.status();
  Status s = LookAtHeader(false);
  if (s != status::kOk) return s;
  if (first == 0) return status::kNoRecord;
  if (first > record_count_) {
    buffer.clear();
    return status::kOk;
  }
  count = std::min(count, record_count_ - first + 1);
  // Straight into the caller's buffer: a reader going batch after batch through a table costs no
  // allocation and no clearing a batch.
  buffer.resize(std::size_t(count) * record_length_);
  s = file_->ReadExact(header_length_ + std::uint64_t(first - 1) * record_length_, buffer.data(),
                       buffer.size());
  if (s != status::kOk) buffer.clear();
  return s;
}

// The returned status covers the lock and the header; a record that cannot be read gets its own
// status and an empty text, and the rest go on. Both outputs match `numbers` by position and are
// replaced only at the end.
Status DbfTable::ReadRecordList(const std::vector<std::uint32_t>& numbers,
                                std::vector<std::string>& records, std::vector<Status>& statuses) {
  LockGuard lock(*file_, LockKind::kShared);
  if (lock.status() != status::kOk) return lock.status();
  Status s = LookAtHeader(false);
  if (s != status::kOk) return s;
  std::vector<std::string> texts(numbers.size());
  std::vector<Status> each(numbers.size(), status::kOk);
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const std::uint32_t n = numbers[i];
    if (n == 0 || n > record_count_) {
      each[i] = status::kNoRecord;
      continue;
    }
    std::string r(static_cast<std::size_t>(record_length_), '\0');
    each[i] = file_->ReadExact(header_length_ + std::uint64_t(n - 1) * record_length_, r.data(),
                               r.size());
    if (each[i] == status::kOk) texts[i] = std::move(r);
  }
  records = std::move(texts);
  statuses = std::move(each);
  return status::kOk;
}

Status DbfTable::CheckRecord(std::string_view record) const {
  // Tested first, so that record[0] exists: ReadHeader accepts no record length below 2.
  if (record.size() != static_cast<std::size_t>(record_length_)) return status::kRecordLength;
  if (record[0] != ' ' && record[0] != '*') return status::kBadDeleteFlag;
  return status::kOk;
}

Status DbfTable::CheckRecords(std::string_view records) const {
  const std::size_t len = static_cast<std::size_t>(record_length_);
  if (records.empty() || records.size() % len != 0) return status::kRecordLength;
  for (std::size_t at = 0; at < records.size(); at += len) {
    if (Status s = CheckRecord(records.substr(at, len)); s != status::kOk) return s;
  }
  return status::kOk;
}

Status DbfTable::WriteHeader(std::uint32_t count, const DbfDate& today) {
  unsigned char h[dbf::kChangedByWrites];
  h[dbf::kVersion] = version_;
  dbf::PutUpdated(h, today.year, today.month, today.day);
  dbf::PutRecordCount(h, count);
  Status s = file_->WriteAt(0, h, sizeof h);
  if (s == status::kOk) {
    stored_count_ = count;
    last_update_ = today;
  }
  return s;
}

Status DbfTable::WriteRecord(std::uint32_t n, std::string_view record, const DbfDate& today) {
  if (!file_->Writable()) return status::kReadOnly;
  // One record of the table's length is a run of one: a record of twice the length is refused
  // here, not taken for two.
  Status s = CheckRecord(record);
  if (s != status::kOk) return s;
  return WriteRecords(n, record, today);
}

Status DbfTable::AppendRecord(std::string_view record, const DbfDate& today, std::uint32_t& n) {
  if (!file_->Writable()) return status::kReadOnly;
  Status s = CheckRecord(record);
  if (s != status::kOk) return s;
  return AppendRecords(record, today, n);
}

Status DbfTable::AppendRecords(std::string_view records, const DbfDate& today,
                               std::uint32_t& first) {
  if (!file_->Writable()) return status::kReadOnly;
  if (Status s = CheckRecords(records); s != status::kOk) return s;
  const std::size_t len = static_cast<std::size_t>(record_length_);
  const std::uint64_t added = records.size() / len;
  LockGuard lock(*file_, LockKind::kExclusive);
  if (lock.status() != status::kOk) return lock.status();
  if (file_->Replaced()) return status::kReplaced;  // renamed away while we waited for the lock
  Status s = LookAtHeader(true);  // another program may have appended since we last looked
  if (s != status::kOk) return s;
  if (record_count_ + added > UINT32_MAX) return status::kCorrupt;
  header_seen_ = false;
  // The records and a fresh end mark first, then the count: a crash in between leaves the old
  // count, and the next append writes over the half-finished record. A write that fails puts back
  // what was there: the end mark (and whatever an earlier unfinished append left), the length,
  // the header.
  std::string buf;
  buf.reserve(records.size() + 1);
  buf.append(records);
  buf.push_back(static_cast<char>(kEndMark));
  const std::uint64_t at = header_length_ + std::uint64_t(record_count_) * record_length_;
  const std::uint64_t old_size = file_size_;
  std::string old_tail(static_cast<std::size_t>(old_size - at), '\0');
  unsigned char old_header[8];
  if ((s = file_->ReadExact(at, old_tail.data(), old_tail.size())) != status::kOk ||
      (s = file_->ReadExact(0, old_header, sizeof old_header)) != status::kOk)
    return s;
  const std::uint32_t count = record_count_ + static_cast<std::uint32_t>(added);
  s = file_->WriteAt(at, buf.data(), buf.size());
  if (s == status::kOk) s = WriteHeader(count, today);
  if (s != status::kOk) {
    Restore(at, old_tail, old_size, old_header);
    return s;
  }
  file_size_ = at + buf.size();
  first = record_count_ + 1;
  record_count_ = count;
  KeepStampAfterWrite();
  return status::kOk;
}

Status DbfTable::WriteRecords(std::uint32_t first, std::string_view records, const DbfDate& today) {
  if (!file_->Writable()) return status::kReadOnly;
  if (Status s = CheckRecords(records); s != status::kOk) return s;
  const std::size_t len = static_cast<std::size_t>(record_length_);
  LockGuard lock(*file_, LockKind::kExclusive);
  if (lock.status() != status::kOk) return lock.status();
  if (file_->Replaced()) return status::kReplaced;
  Status s = LookAtHeader(true);
  if (s != status::kOk) return s;
  if (first == 0 || first - 1 + records.size() / len > record_count_) return status::kNoRecord;
  header_seen_ = false;
  const std::uint64_t at = header_length_ + std::uint64_t(first - 1) * record_length_;
  std::string old_records(records.size(), '\0');
  unsigned char old_header[8];
  if ((s = file_->ReadExact(at, old_records.data(), old_records.size())) != status::kOk ||
      (s = file_->ReadExact(0, old_header, sizeof old_header)) != status::kOk)
    return s;
  s = file_->WriteAt(at, records.data(), records.size());
  if (s == status::kOk) s = WriteHeader(record_count_, today);
  if (s != status::kOk) {
    Restore(at, old_records, file_size_, old_header);
    return s;
  }
  KeepStampAfterWrite();
  return status::kOk;
}

Status DbfTable::MendTail(bool& mended, bool* counted) {
  mended = false;
  if (counted) *counted = false;
  if (!file_->Writable()) return status::kReadOnly;
  LockGuard lock(*file_, LockKind::kExclusive);
  if (lock.status() != status::kOk) return lock.status();
  if (file_->Replaced()) return status::kReplaced;  // renamed away while we waited for the lock
  header_seen_ = false;
  Status s = ReadHeaderForWrite();
  bool count_it = false;
  if (s == status::kHeaderMismatch) {
    // One whole record after the counted ones, with a deletion flag, and at most its end mark
    // after it: an append that wrote its record and died before its count. It is counted.
    const std::uint64_t tail = tail_bytes();
    if (stored_count_ != record_count_ ||
        (tail != std::uint64_t(record_length_) && tail != std::uint64_t(record_length_) + 1))
      return s;
    if (!LengthsFault().empty() || record_count_ == UINT32_MAX) return s;
    unsigned char flag = 0;
    s = file_->ReadExact(header_length_ + std::uint64_t(record_count_) * record_length_, &flag, 1);
    if (s != status::kOk) return s;
    if (flag != ' ' && flag != '*') return status::kHeaderMismatch;
    count_it = true;
    ++record_count_;
    fault_.clear();
  } else if (s != status::kOk) {
    return s;
  }
  const std::uint64_t end = header_length_ + std::uint64_t(record_count_) * record_length_;
  unsigned char last = 0;
  if (file_size_ == end + 1) {
    s = file_->ReadExact(end, &last, 1);
    if (s != status::kOk) return s;
  }
  if (file_size_ == end + 1 && last == kEndMark && stored_count_ == record_count_)
    return status::kOk;
  // The end mark and the cut first, the count last, as an append orders them.
  const char mark = static_cast<char>(kEndMark);
  s = file_->WriteAt(end, &mark, 1);
  if (s != status::kOk) return s;
  s = file_->Truncate(end + 1);
  if (s != status::kOk) return s;
  file_size_ = end + 1;
  if (stored_count_ != record_count_) {
    s = WriteHeader(record_count_, Today());
    if (s != status::kOk) return s;
  }
  mended = true;
  if (counted) *counted = count_it;
  return file_->Sync();
}

Status DbfTable::Create(File& file, const std::vector<DbfField>& fields, const DbfDate& today) {
  if (fields.empty() || fields.size() > 128) return status::kBadField;
  bool memo = false;
  int record_length = 1;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const DbfField& f = fields[i];
    if (f.name.empty() || f.name.size() > 10) return status::kBadField;
    for (char c : f.name)
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return status::kBadField;
    for (std::size_t j = 0; j < i; ++j)
      if (SameName(fields[j].name, f.name)) return status::kBadField;
    if (f.type == 'M') {
      if (f.length != 10) return status::kBadField;
      memo = true;
    } else if (f.type == 'C') {
      if (f.length < 1 || f.length > 254) return status::kBadField;
    } else {
      return status::kBadField;
    }
    record_length += f.length;
  }
  if (record_length > 0xFFFF) return status::kBadField;
  const std::size_t header_length = dbf::Descriptor(fields.size()) + 1;
  std::string h(header_length + 1, '\0');
  auto* p = reinterpret_cast<unsigned char*>(h.data());
  p[dbf::kVersion] = memo ? kDbfVersionMemo : kDbfVersion;
  dbf::PutUpdated(p, today.year, today.month, today.day);
  dbf::PutRecordCount(p, 0);
  Put16(p + dbf::kHeaderLength, static_cast<std::uint16_t>(header_length));
  Put16(p + dbf::kRecordLength, static_cast<std::uint16_t>(record_length));
  p[dbf::kLanguageDriver] = kCodePage437;
  int offset = 1;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    unsigned char* d = p + dbf::Descriptor(i);
    for (std::size_t k = 0; k < fields[i].name.size(); ++k)
      d[dbf::kFieldName + k] =
          static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(fields[i].name[k])));
    d[dbf::kFieldType] = static_cast<unsigned char>(fields[i].type);
    // Readers ignore the offset; it is harmless.
    Put32(d + dbf::kFieldOffset, static_cast<std::uint32_t>(offset));
    d[dbf::kFieldLength] = static_cast<unsigned char>(fields[i].length);
    d[dbf::kFieldDecimals] = 0;
    offset += fields[i].length;
  }
  p[header_length - 1] = kTerminator;
  p[header_length] = kEndMark;
  Status s = file.Truncate(0);
  if (s != status::kOk) return s;
  s = file.WriteAt(0, h.data(), h.size());
  if (s != status::kOk) return s;
  return file.Sync();
}

}  // namespace hv::dbase
