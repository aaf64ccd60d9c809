// Fuzzes the table reader: open, read every record the header admits, rewrite one, append one.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "dbase/dbf_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hv::dbase;
  auto* mem = new MemFile(std::string(reinterpret_cast<const char*>(data), size));
  std::unique_ptr<DbfTable> t;
  if (DbfTable::Open(std::unique_ptr<File>(mem), t) != status::kOk) return 0;
  std::string rec;
  const std::uint32_t n = t->record_count();
  for (std::uint32_t r = 1; r <= n && r <= 1000; ++r) t->ReadRecord(r, rec);
  std::string buf;
  t->ReadRecords(1, 50, buf);
  std::string fresh(static_cast<std::size_t>(t->record_length()), ' ');
  if (n > 0) t->WriteRecord(1, fresh, {2026, 1, 1});
  std::uint32_t added = 0;
  if (t->record_length() < 4096) t->AppendRecord(fresh, {2026, 1, 1}, added);
  return 0;
}
