// Fuzzes the index reader and writer: walk, prefix search, a scan of mode-1 steps, add, delete.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbase/ndx_index.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hv::dbase;
  auto* mem = new MemFile(std::string(reinterpret_cast<const char*>(data), size));
  std::unique_ptr<NdxIndex> ix;
  if (NdxIndex::Open(std::unique_ptr<File>(mem), ix, 8) != status::kOk) return 0;
  std::vector<std::string> faults;
  ix->Walk([](const NdxEntry&) {}, faults);
  NdxEntry e;
  Status s = ix->Find("", e);
  // The same entry goes in as the position and comes back as the next one. The cap of 2000 steps
  // ends the scan even if damaged links lead round in a circle.
  for (int i = 0; s == status::kOk && i < 2000; ++i) s = ix->Next(e, e);
  const std::string key(static_cast<std::size_t>(ix->key_length()), 'M');
  ix->Find(key.substr(0, 1), e);
  // Only a key that Add accepted is deleted again, with the same 7.
  if (ix->Add(key, 7) == status::kOk) ix->Delete(key, 7);
  int depth = 0;
  ix->Depth(depth);
  return 0;
}
