#include "dbase/maintenance.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "dbase/key_expression.h"

namespace hv::dbase {

namespace {
constexpr std::size_t kMaxFaultsPerKind = 50;

std::string Quote(std::string_view s) {
  std::string q(1, '"');
  q.append(s);
  q.push_back('"');
  return q;
}

std::string Hex(unsigned char byte) {
  char b[8];
  std::snprintf(b, sizeof b, "0x%02X", byte);
  return b;
}

// The header count and what follows the last record: the end mark alone.
void CheckTail(DbfTable& table, std::vector<std::string>& faults) {
  const std::uint32_t count = table.record_count();
  if (table.stored_count() > count)
    faults.push_back("header counts " + std::to_string(table.stored_count()) +
                     " records, the file holds " + std::to_string(count));
  const std::uint64_t tail = table.tail_bytes();
  const std::uint64_t end = table.file_size() - tail;
  unsigned char mark = 0;
  if (tail == 1 && table.file().ReadExact(end, &mark, 1) == status::kOk && mark != 0x1A) {
    faults.push_back("the byte after the last record is " + Hex(mark) + ", not the end mark");
  } else if (tail == 0) {
    faults.push_back("no end mark after the last record");
  } else if (tail > 1) {
    faults.push_back(std::to_string(tail) +
                     " bytes after the last record where only the end mark belongs (an append "
                     "that did not finish)");
  }
}

// Deletion flags and memo pointers of records 1 to `count`; live[n] tells whether record n is
// live. Another program may append while the check runs: records past `count` are left for the
// next check.
Status CheckRecords(DbfTable& table, MemoFile* memo, std::uint32_t count, std::vector<char>& live,
                    std::vector<std::string>& faults) {
  std::vector<int> memo_fields;
  for (std::size_t i = 0; i < table.fields().size(); ++i)
    if (table.fields()[i].type == 'M') memo_fields.push_back(static_cast<int>(i));
  if (!memo_fields.empty() && memo == nullptr)
    faults.push_back("table has memo fields but no memo file");
  if (memo_fields.empty() && table.version() == kDbfVersionMemo)
    faults.push_back("version byte says memo file, but the table has no memo field");

  live.assign(std::size_t(count) + 1, 0);
  std::size_t flag_faults = 0, memo_faults = 0;
  std::string text;
  return ForEachRecord(table, [&](std::uint32_t n, std::string_view rec) {
    if (n > count) return;
    // Only "*" marks a record deleted, for the index check as for the reindex.
    if (rec[0] != '*') live[n] = 1;
    if (rec[0] != ' ' && rec[0] != '*' && ++flag_faults <= kMaxFaultsPerKind)
      faults.push_back("record " + std::to_string(n) + ": deletion flag byte " +
                       Hex(static_cast<unsigned char>(rec[0])));
    if (memo == nullptr) return;
    for (int f : memo_fields) {
      const DbfField& fd = table.fields()[f];
      std::string_view v = rec.substr(fd.offset, fd.length);
      if (v.find_first_not_of(' ') == std::string_view::npos) continue;
      std::uint32_t block = 0;
      std::string where = "record " + std::to_string(n) + " field " + fd.name + ": ";
      if (!ParseListNumber(v, block)) {
        if (++memo_faults <= kMaxFaultsPerKind)
          faults.push_back(where + "memo number " + Quote(v) + " is not a number");
        continue;
      }
      bool terminated = false;
      Status ms = memo->Read(block, text, &terminated);
      if (ms != status::kOk) {
        if (++memo_faults <= kMaxFaultsPerKind)
          faults.push_back(where + "memo block " + std::to_string(block) + " cannot be read (" +
                           std::string(StatusText(ms)) + ")");
      } else if (!terminated && ++memo_faults <= kMaxFaultsPerKind) {
        faults.push_back(where + "memo at block " + std::to_string(block) + " has no end mark");
      }
    }
  });
}

// One index against the live records 1 to `count`: its structure, then every entry against the
// key its record has.
Status CheckIndex(DbfTable& table, const NamedIndex& ni, std::uint32_t count,
                  const std::vector<char>& live, std::vector<std::string>& faults) {
  NdxIndex& ix = *ni.index;
  const std::string pre = ni.name + ": ";
  KeyExpression expr;
  const bool have_expr = KeyExpression::Parse(ix.expression(), table, expr) == status::kOk;
  if (!have_expr)
    faults.push_back(pre + "key expression " + Quote(ix.expression()) +
                     " is not a field name or fields joined by \"+\"");
  const std::size_t kl = static_cast<std::size_t>(ix.key_length());
  std::string keys;
  std::vector<std::uint32_t> recs;
  std::vector<std::string> walk_faults;
  Status s = ix.Walk(
      [&](const NdxEntry& e) {
        keys += e.key;
        recs.push_back(e.record);
      },
      walk_faults);
  if (s != status::kOk) {
    faults.push_back(pre + "cannot be read (" + std::string(StatusText(s)) + ")");
    return status::kOk;
  }
  for (auto& w : walk_faults) faults.push_back(pre + w);
  if (!have_expr) return status::kOk;
  // Expected keys of the live records.
  std::string expected(std::size_t(count + 1) * kl, ' ');
  std::string key;
  s = ForEachRecord(table, [&](std::uint32_t n, std::string_view rec) {
    if (n > count) return;
    expr.Build(rec, ix.key_length(), key);
    expected.replace(std::size_t(n) * kl, kl, key);
  });
  if (s != status::kOk) return s;
  auto expected_key = [&](std::uint32_t r) {
    return std::string_view(expected.data() + std::size_t(r) * kl, kl);
  };
  std::vector<std::uint32_t> seen(std::size_t(count) + 1, 0);
  std::size_t entry_faults = 0;
  auto report = [&](std::string t) {
    if (++entry_faults <= kMaxFaultsPerKind) faults.push_back(pre + t);
  };
  for (std::size_t i = 0; i < recs.size(); ++i) {
    const std::uint32_t r = recs[i];
    std::string_view k(keys.data() + i * kl, kl);
    if (r == 0 || r > count) {
      report("entry " + Quote(k) + " for missing record " + std::to_string(r));
    } else if (!live[r]) {
      report("entry " + Quote(k) + " for deleted record " + std::to_string(r));
    } else if (expected_key(r) != k) {
      report("record " + std::to_string(r) + " indexed under " + Quote(k) + ", its key is " +
             Quote(expected_key(r)));
      seen[r] |= 0x80000000u;  // already named
    } else if ((++seen[r] & 0x7FFFFFFFu) == 2) {
      report("record " + std::to_string(r) + " indexed more than once under " + Quote(k));
    }
  }
  for (std::uint32_t r = 1; r <= count; ++r) {
    if (live[r] && seen[r] == 0)
      report("record " + std::to_string(r) + " not indexed (key " + Quote(expected_key(r)) + ")");
  }
  if (entry_faults > kMaxFaultsPerKind)
    faults.push_back(pre + std::to_string(entry_faults - kMaxFaultsPerKind) +
                     " further entry faults not listed");
  return status::kOk;
}

}  // namespace

Status CheckTable(DbfTable& table, MemoFile* memo, const std::vector<NamedIndex>& indexes,
                  std::vector<std::string>& faults) {
  Status s = table.Refresh();
  if (s != status::kOk) return s;
  const std::uint32_t count = table.record_count();
  CheckTail(table, faults);
  std::vector<char> live;
  s = CheckRecords(table, memo, count, live, faults);
  if (s != status::kOk) return s;
  for (const NamedIndex& ni : indexes) {
    s = CheckIndex(table, ni, count, live, faults);
    if (s != status::kOk) return s;
  }
  return status::kOk;
}

Status ReindexTable(DbfTable& table, NdxIndex& index, std::uint32_t& entries) {
  KeyExpression expr;
  Status s = KeyExpression::Parse(index.expression(), table, expr);
  if (s != status::kOk) return s;
  std::string keys, key;
  std::vector<std::uint32_t> recs;
  s = table.Refresh();
  if (s != status::kOk) return s;
  keys.reserve(std::size_t(table.record_count()) * index.key_length());
  recs.reserve(table.record_count());
  s = ForEachRecord(table, [&](std::uint32_t n, std::string_view rec) {
    if (rec[0] == '*') return;
    expr.Build(rec, index.key_length(), key);
    keys += key;
    recs.push_back(n);
  });
  if (s != status::kOk) return s;
  s = index.Rebuild(keys, recs);
  if (s != status::kOk) return s;
  entries = static_cast<std::uint32_t>(recs.size());
  return index.Sync();
}

}  // namespace hv::dbase
