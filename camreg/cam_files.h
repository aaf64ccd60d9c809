// Creating an empty camshaft set: CAM.DBF (the 20 fields of the camshaft record, fields 13 and 14
// as memo fields), CAM.DBT, HG.NDX (key: maker's part number, 9 characters) and FAM.NDX (key:
// engine family, 4 characters). This is what `camreg --init` does; it never overwrites a file.
#pragma once

#include <string>

namespace camreg {

inline constexpr const char* kTableName = "CAM.DBF";
inline constexpr const char* kMemoName = "CAM.DBT";
inline constexpr const char* kHgIndexName = "HG.NDX";
inline constexpr const char* kFamilyIndexName = "FAM.NDX";

// Creates the four files in `directory`. When one of them already exists, or a file cannot be
// written, nothing is left behind and the reason is in `message`; on success `message` says what
// was made.
bool CreateEmptyCamSet(const std::string& directory, std::string& message);

}  // namespace camreg
