// Maintenance of dBASE files for the tools: checking a table with its memo file and indexes, and
// rebuilding an index from its key expression.
//
// CheckTable names every fault it finds: a header count the file cannot hold, a bad deletion flag,
// a memo pointer that leads nowhere or to a text without an end mark, and for each index its
// structural faults plus every live record not indexed once under its key, every entry for a
// missing or deleted record, and keys out of order.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "dbase/dbf_table.h"
#include "dbase/memo_file.h"
#include "dbase/ndx_index.h"

namespace hv::dbase {

struct NamedIndex {
  std::string name;
  NdxIndex* index = nullptr;
};

// faults: appended to. A status other than kOk means the check could not be made at all.
Status CheckTable(DbfTable& table, MemoFile* memo, const std::vector<NamedIndex>& indexes,
                  std::vector<std::string>& faults);

// Rebuilds `index` from the live records of `table` under the index's key expression. entries:
// the number of entries written.
Status ReindexTable(DbfTable& table, NdxIndex& index, std::uint32_t& entries);

// Calls visit(record number, record) for every record, reading in large batches.
template <typename Visit>
Status ForEachRecord(DbfTable& table, Visit visit) {
  Status s = table.Refresh();
  if (s != status::kOk) return s;
  const std::uint32_t count = table.record_count();
  const std::uint32_t batch = std::max<std::uint32_t>(1, (1u << 20) / table.record_length());
  std::string buf;
  const std::size_t len = static_cast<std::size_t>(table.record_length());
  for (std::uint32_t first = 1; first <= count; first += batch) {
    s = table.ReadRecords(first, std::min(batch, count - first + 1), buf);
    if (s != status::kOk) return s;
    const std::uint32_t got = static_cast<std::uint32_t>(buf.size() / len);
    for (std::uint32_t i = 0; i < got; ++i)
      visit(first + i, std::string_view(buf).substr(std::size_t(i) * len, len));
    if (got == 0) break;
  }
  return status::kOk;
}

}  // namespace hv::dbase
