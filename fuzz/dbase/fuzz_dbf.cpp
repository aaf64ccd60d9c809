// Fuzzes the table reader: open, read every record the header admits, rewrite one, append one;
// then the header repair, after which the table must open with a header fit for writing.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "dbase/dbf_table.h"
#include "dbase/maintenance.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hv::dbase;
  const std::string input(reinterpret_cast<const char*>(data), size);
  {
    MemFile damaged(input);
    std::vector<std::string> changes;
    std::string copy;
    const Status s = RepairTableHeader(damaged, changes, [&](const std::string& bytes) {
      copy = bytes;
      return status::kOk;
    });
    if (s == status::kOk) {
      if (!changes.empty() && copy != input) __builtin_trap();  // the copy is the file as it was
      std::unique_ptr<DbfTable> t;
      if (DbfTable::Open(std::make_unique<MemFile>(damaged.bytes()), t) != status::kOk ||
          !t->LayoutFault().empty())
        __builtin_trap();
    }
  }
  auto* mem = new MemFile(input);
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
