#include "tables.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include "dbase/table_set.h"

namespace comprat {

namespace {

namespace st = hv::dbase::status;
namespace fs = std::filesystem;

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A folder holds `name` as the dBASE layer finds it there: under that name, or under the one name
// that differs from it only in case (a set copied from a DOS disk).
bool Holds(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  if (fs::exists(folder / name, ec)) return true;
  const std::string wanted = Lower(name);
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (Lower(it->path().filename().string()) == wanted) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> FolderOf(const std::vector<std::string>& data_dirs,
                                    const std::string& name) {
  if (Holds(".", name)) return std::string();
  for (const std::string& dir : data_dirs) {
    if (Holds(dir, name)) return dir;
  }
  return std::nullopt;
}

TableOrder OpenIndexBeside(hv::dbase::DbfAccess& db, const std::vector<std::string>& data_dirs,
                           const std::string& table_name, int table, const std::string& index_name,
                           int& index) {
  index = -1;
  const std::optional<std::string> table_folder = FolderOf(data_dirs, table_name);
  // The dBASE layer reads an index from the first folder that has it: only when that is the
  // table's folder do the index's record numbers belong to this table.
  if (!table_folder || FolderOf(data_dirs, index_name) != table_folder) {
    return TableOrder::kNoIndexBeside;
  }
  if (db.OpenIndex(index_name, 0, index) != st::kOk) {
    index = -1;
    return TableOrder::kNoIndexBeside;
  }
  // An index that another tool left behind while it changed the table (or that cannot be checked)
  // no longer gives this table's rows.
  bool matches = false;
  std::string reason;
  // COMPRAT only reads: it leaves no note of the check in the user's index.
  // An index of the suite's own table built on another key gives wrong rows as well.
  const hv::dbase::SuiteIndex* own = hv::dbase::FindSuiteIndex(table_name, index_name);
  if (db.CheckIndex(table, index, matches, reason, hv::dbase::IndexNote::kRead,
                    own != nullptr ? own->Fields() : std::vector<int>{}) != st::kOk ||
      !matches) {
    return TableOrder::kStaleIndex;
  }
  return TableOrder::kIndex;
}

hv::dbase::Status RowsInKeyOrder(hv::dbase::DbfAccess& db, int table, int index,
                                 std::size_t key_length, const std::string& prefix,
                                 std::vector<KeyedRow>& rows) {
  rows.clear();
  if (index >= 0) {
    // A chart has at most 20 rows and a piston key a few: the first read asks for a few more
    // entries (and their records) than that, under one lock of the index and one of the table;
    // a longer run of the key is read in batches twice as large each time.
    std::size_t batch_size = 24;
    std::vector<hv::dbase::IndexedRecord> batch;
    hv::dbase::Status s = db.ReadIndexed(index, table, prefix, 0, batch_size, batch);
    while (s == st::kOk) {
      for (hv::dbase::IndexedRecord& entry : batch) {
        if (!entry.key.starts_with(prefix)) return st::kOk;
        rows.push_back({entry.record_number,
                        entry.status == st::kOk ? std::move(entry.record) : std::string()});
      }
      if (batch.size() < batch_size) return st::kOk;
      batch_size = std::min<std::size_t>(batch_size * 2, 512);
      s = db.ReadIndexed(index, table, {}, 1, batch_size, batch);
    }
    return s == st::kKeyNotFound || s == st::kNoMoreKeys ? st::kOk : s;
  }
  // From the table: the live records of the key, ordered by key and, for equal keys, by record
  // number, as the index orders them.
  std::uint32_t count = 0;
  hv::dbase::Status s = db.RecordCount(table, count);
  if (s != st::kOk) return s;
  auto key_of = [key_length](std::string_view record) { return record.substr(1, key_length); };
  std::string record;
  for (std::uint32_t r = 1; r <= count; ++r) {
    s = db.ReadRecord(table, r, record);
    if (s != st::kOk) return s;
    if (record.empty() || record[0] == '*') continue;
    if (key_of(record).starts_with(prefix)) rows.push_back({r, record});
  }
  std::stable_sort(rows.begin(), rows.end(), [&key_of](const KeyedRow& a, const KeyedRow& b) {
    return key_of(a.record) < key_of(b.record);
  });
  return st::kOk;
}

std::string OrderNoteText(TableOrder order, const std::string& table_name,
                          const std::string& index_name) {
  switch (order) {
    case TableOrder::kIndex:
      return "";
    case TableOrder::kNoIndexBeside:
      return index_name + " is not beside " + table_name + ": rows read from the table.";
    case TableOrder::kStaleIndex:
      return index_name + " is out of date; mend it: dbtool reindex " + table_name + " " +
             index_name + ".";
  }
  return "";
}

std::string FieldText(hv::dbase::DbfAccess& db, int table, int number, const std::string& record) {
  std::string value;
  if (db.GetField(table, number, record, value) != st::kOk) return "";
  return value;
}

}  // namespace comprat
