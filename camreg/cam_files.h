// Making a camshaft set: CAM.DBF (the 20 fields of the camshaft record, fields 13 and 14 as memo
// fields), CAM.DBT, HG.NDX (key: maker's part number, 9 characters) and FAM.NDX (key: engine
// family, 4 characters). This is what `camreg --init` and `camreg --sample` do; neither ever
// changes a file that exists.
#pragma once

#include <string>
#include <string_view>

namespace camreg {

inline constexpr const char* kTableName = "CAM.DBF";
inline constexpr const char* kMemoName = "CAM.DBT";
inline constexpr const char* kHgIndexName = "HG.NDX";
inline constexpr const char* kFamilyIndexName = "FAM.NDX";

// Creates the pieces of the set that `directory` lacks: all four files in a folder that has none
// of them; beside an existing CAM.DBF, an empty CAM.DBT and each missing index built from the
// table. A set whose table is missing while other pieces are there is refused (an empty table
// would not match them). When a file cannot be written nothing is left behind and the reason is
// in `message`; otherwise `message` says what was made, or that nothing was missing.
bool CreateMissingCamPieces(const std::string& directory, std::string& message);

// Copies the sample camshaft set (the four files in `sample_directory`) into `directory`, which
// must hold none of them.
bool CopySampleCamSet(const std::string& sample_directory, const std::string& directory,
                      std::string& message);

// The one line of advice for a set in `directory` whose file `name` is missing (or, with
// `missing` false, cannot be used): `camreg --init` for an empty folder, a missing memo file or
// index; a restore for a missing CAM.DBF beside other pieces; `dbtool check` for a damaged file.
std::string MendingAdvice(const std::string& directory, std::string_view name, bool missing);

}  // namespace camreg
