// How COMPRAT reads its two tables, BORSTR.DBF (the bore and stroke chart, through BS.NDX) and
// PISTONS.DBF (the piston table, through PS.NDX), with the dBASE facade only. The screens and the
// command-line look-ups read the same rows in the same order.
//
// The rows of a key come through the index only when the index lies in the table's own folder and
// still matches the table; otherwise they are read from the table itself and sorted by key, and
// the caller says why. Nothing here writes to a file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dbase/dbf_access.h"

namespace comprat {

// The keys of BS.NDX (MAKER+CYL+ENGINE) and PS.NDX (MAKER+CYL+ENGINE+TRW): the tables' first
// fields, as they stand in the record after its deletion flag.
inline constexpr std::size_t kChartKeyLength = 17;
inline constexpr std::size_t kPistonKeyLength = 27;

enum class TableOrder { kIndex, kNoIndexBeside, kStaleIndex };

// The folder the dBASE layer reads `name` from: "" for the current folder, else the first of
// `data_dirs` that holds it; nullopt when none does.
std::optional<std::string> FolderOf(const std::vector<std::string>& data_dirs,
                                    const std::string& name);

// Opens `index_name` for the table open at `table` when it is in the table's folder (index -1
// otherwise) and finds whether it still matches the table.
TableOrder OpenIndexBeside(hv::dbase::DbfAccess& db, const std::vector<std::string>& data_dirs,
                           const std::string& table_name, int table, const std::string& index_name,
                           int& index);

// A row of a key: its record number and the whole record (empty when it could not be read).
struct KeyedRow {
  std::uint32_t record_number = 0;
  std::string record;
};

// The records whose key (the first key_length characters after the deletion flag) begins with
// `prefix`, in key order, each with its record: through `index` when it is not -1 (a batch of
// entries and their records a call), else from the table.
hv::dbase::Status RowsInKeyOrder(hv::dbase::DbfAccess& db, int table, int index,
                                 std::size_t key_length, const std::string& prefix,
                                 std::vector<KeyedRow>& rows);

// The note for a table read without its index (empty for kIndex).
std::string OrderNoteText(TableOrder order, const std::string& table_name,
                          const std::string& index_name);

// Field `number` of `record` of table `table`: "" when the table has no such field.
std::string FieldText(hv::dbase::DbfAccess& db, int table, int number, const std::string& record);

}  // namespace comprat
