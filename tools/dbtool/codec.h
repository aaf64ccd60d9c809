// The text forms dbtool reads and writes: CSV (RFC 4180) fields and rows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dbase/dbf_table.h"

namespace dbtool {

// The value without its trailing blanks.
std::string Trimmed(std::string_view v);
// One CSV field, quoted when it holds a comma, a quote or a line end.
std::string CsvField(std::string_view v);
// YYYY-MM-DD.
std::string DateText(const hv::dbase::DbfDate& d);

// Splits CSV text into rows of fields; lines[i] is the line row i starts on. Returns false on an
// unclosed quote.
bool ParseCsv(const std::string& text, std::vector<std::vector<std::string>>& rows,
              std::vector<int>& lines);

}  // namespace dbtool
