#include "dbase/table_rewrite.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "dbase/maintenance.h"

namespace hv::dbase {

namespace {

constexpr char kEndMark = 0x1A;

void PutDate(unsigned char* h, const DbfDate& today) {
  h[1] = static_cast<unsigned char>(std::clamp(today.year - 1900, 0, 255));
  h[2] = static_cast<unsigned char>(today.month);
  h[3] = static_cast<unsigned char>(today.day);
}

Status ReadHeaderBytes(DbfTable& table, std::string& header) {
  header.assign(static_cast<std::size_t>(table.header_length()), '\0');
  return table.file().ReadExact(0, header.data(), header.size());
}

}  // namespace

Status CheckNewFields(const std::vector<DbfField>& fields, std::string& why) {
  if (fields.empty() || fields.size() > 128) {
    why = "a table has 1 to 128 fields";
    return status::kBadField;
  }
  int record_length = 1;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const DbfField& f = fields[i];
    const std::string name = "field " + f.name + ": ";
    if (f.name.empty() || f.name.size() > 10) {
      why = "field \"" + f.name + "\": a name has 1 to 10 characters";
      return status::kBadField;
    }
    for (char c : f.name)
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) {
        why = name + "a name has only letters, digits and '_'";
        return status::kBadField;
      }
    for (std::size_t j = 0; j < i; ++j)
      if (fields[j].name.size() == f.name.size() &&
          std::equal(f.name.begin(), f.name.end(), fields[j].name.begin(), [](char a, char b) {
            return std::toupper(static_cast<unsigned char>(a)) ==
                   std::toupper(static_cast<unsigned char>(b));
          })) {
        why = name + "the name is given twice";
        return status::kBadField;
      }
    bool ok = false;
    switch (f.type) {
      case 'C':
        ok = f.length >= 1 && f.length <= 254 && f.decimals == 0;
        break;
      case 'N':
        ok = f.length >= 1 && f.length <= 20 && f.decimals >= 0 && f.decimals <= 15 &&
             (f.decimals == 0 || f.decimals < f.length - 1);
        break;
      case 'D':
        ok = f.length == 8 && f.decimals == 0;
        break;
      case 'L':
        ok = f.length == 1 && f.decimals == 0;
        break;
      case 'M':
        ok = f.length == 10 && f.decimals == 0;
        break;
      default:
        why = name + "type " + std::string(1, f.type) + " is not C, N, D, L or M";
        return status::kBadField;
    }
    if (!ok) {
      why = name + "width " + std::to_string(f.length) +
            (f.decimals ? " with " + std::to_string(f.decimals) + " decimals" : "") +
            " does not suit type " + std::string(1, f.type) +
            " (C 1-254, N 1-20 with fewer decimals than width - 1, D 8, L 1, M 10)";
      return status::kBadField;
    }
    record_length += f.length;
  }
  if (record_length > 0xFFFF) {
    why = "the fields are wider than a record can be (65535 bytes)";
    return status::kBadField;
  }
  return status::kOk;
}

Status CreateTableOfFields(File& file, const std::vector<DbfField>& fields, const DbfDate& today,
                           unsigned char language_driver) {
  std::string why;
  Status s = CheckNewFields(fields, why);
  if (s != status::kOk) return s;
  // The table's own writer lays out text and memo fields; the other types differ from a text
  // field of their width only in the type letter and the decimals of their descriptors.
  std::vector<DbfField> laid_out = fields;
  for (DbfField& f : laid_out)
    if (f.type != 'M') {
      f.type = 'C';
      f.decimals = 0;
    }
  MemFile mem;
  s = DbfTable::Create(mem, laid_out, today);
  if (s != status::kOk) return s;
  std::string& h = mem.bytes();
  h[29] = static_cast<char>(language_driver);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    h[32 + 32 * i + 11] = fields[i].type;
    h[32 + 32 * i + 17] = static_cast<char>(fields[i].decimals);
  }
  s = file.Truncate(0);
  if (s == status::kOk) s = file.WriteAt(0, h.data(), h.size());
  if (s == status::kOk) s = file.Sync();
  return s;
}

Status CreateTableLike(DbfTable& like, File& file, const DbfDate& today) {
  std::string h;
  Status s = ReadHeaderBytes(like, h);
  if (s != status::kOk) return s;
  auto* p = reinterpret_cast<unsigned char*>(h.data());
  PutDate(p, today);
  Put32(p + 4, 0);
  h.push_back(kEndMark);
  s = file.Truncate(0);
  if (s == status::kOk) s = file.WriteAt(0, h.data(), h.size());
  if (s == status::kOk) s = file.Sync();
  return s;
}

Status PackTable(DbfTable& table, MemoFile* memo, File& out, File* out_memo, PackCounts& counts,
                 std::string& why, const std::function<void(std::uint32_t)>& progress) {
  counts = {};
  Status s = table.Refresh();
  if (s != status::kOk) return s;
  std::vector<const DbfField*> memo_fields;
  for (const DbfField& f : table.fields())
    if (f.type == 'M') memo_fields.push_back(&f);
  if (!memo_fields.empty() && (memo == nullptr || out_memo == nullptr)) {
    why = "the table has memo fields but no memo file was given";
    return status::kBadField;
  }
  std::unique_ptr<MemoFile> new_memo;
  if (!memo_fields.empty()) {
    s = MemoFile::Create(*out_memo);
    if (s == status::kOk)
      s = MemoFile::Open(std::make_unique<BorrowedFile>(*out_memo, true), new_memo);
    if (s != status::kOk) return s;
    counts.memo_blocks_before = memo->next_free();
  }
  std::string header;
  s = ReadHeaderBytes(table, header);
  if (s != status::kOk) return s;
  const std::uint64_t header_length = header.size();
  s = out.Truncate(0);
  if (s != status::kOk) return s;
  // Records go out in large pieces after the header; the header with the count goes last.
  std::string buffer, text;
  std::uint64_t at = header_length;
  std::unordered_map<std::uint32_t, std::uint32_t> moved;  // old block -> new block
  Status inner = status::kOk;
  s = ForEachRecord(table, [&](std::uint32_t n, std::string_view rec) {
    if (inner != status::kOk) return;
    if (progress && n % 4096 == 0) progress(n);
    if (rec[0] == '*') {
      ++counts.removed;
      return;
    }
    std::string copy(rec);
    for (const DbfField* f : memo_fields) {
      std::string_view v =
          rec.substr(static_cast<std::size_t>(f->offset), static_cast<std::size_t>(f->length));
      std::uint32_t block = 0;
      if (v.find_first_not_of(' ') == std::string_view::npos) continue;
      if (!ParseListNumber(v, block)) {
        why = "record " + std::to_string(n) + " field " + f->name + ": memo number \"" +
              std::string(v) + "\" is not a number";
        inner = status::kCorrupt;
        return;
      }
      auto it = moved.find(block);
      std::uint32_t new_block = 0;
      if (it != moved.end()) {
        new_block = it->second;
      } else {
        Status ms = memo->Read(block, text);
        if (ms != status::kOk) {
          why = "record " + std::to_string(n) + " field " + f->name + ": memo block " +
                std::to_string(block) + " cannot be read (" + std::string(StatusText(ms)) + ")";
          inner = ms == status::kNoRecord ? status::kCorrupt : ms;
          return;
        }
        ms = new_memo->Append(text, new_block);
        if (ms != status::kOk) {
          inner = ms;
          return;
        }
        moved.emplace(block, new_block);
        ++counts.memo_texts;
      }
      const std::string number = MemoListNumber(new_block);
      copy.replace(static_cast<std::size_t>(f->offset), number.size(), number);
    }
    buffer += copy;
    ++counts.kept;
    if (buffer.size() >= (std::size_t(1) << 20)) {
      inner = out.WriteAt(at, buffer.data(), buffer.size());
      at += buffer.size();
      buffer.clear();
    }
  });
  if (s == status::kOk) s = inner;
  if (s != status::kOk) return s;
  buffer.push_back(kEndMark);
  s = out.WriteAt(at, buffer.data(), buffer.size());
  if (s != status::kOk) return s;
  auto* p = reinterpret_cast<unsigned char*>(header.data());
  PutDate(p, DbfTable::Today());
  Put32(p + 4, counts.kept);
  s = out.WriteAt(0, header.data(), header.size());
  if (s == status::kOk) s = out.Sync();
  if (s == status::kOk && new_memo) {
    s = new_memo->Sync();
    counts.memo_blocks_after = new_memo->next_free();
  }
  if (progress) progress(counts.kept + counts.removed);
  return s;
}

}  // namespace hv::dbase
