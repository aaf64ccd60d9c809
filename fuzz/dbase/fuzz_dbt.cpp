// Fuzzes the memo reader: every block number from the input's first bytes, then an append.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "dbase/memo_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hv::dbase;
  if (size < 4) return 0;
  const std::uint32_t pick = Get32(data);
  auto* mem = new MemFile(std::string(reinterpret_cast<const char*>(data + 4), size - 4));
  std::unique_ptr<MemoFile> m;
  if (MemoFile::Open(std::unique_ptr<File>(mem), m) != status::kOk) return 0;
  std::string text;
  for (std::uint32_t b = 0; b < 8; ++b) m->Read(b, text);
  m->Read(pick, text);
  std::uint32_t block = 0;
  m->Append("fuzz", block);
  return 0;
}
