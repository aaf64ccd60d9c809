// Item lists typed at CAMREG's questions: whatever is typed, the list never grows past its table
// and every number it holds is a 16-bit value.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "cam_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view typed(reinterpret_cast<const char*>(data), size);
  camreg::ItemList list{};
  int count = camreg::ParseItemList(typed, list);
  if (count < 0 || count > camreg::ItemList::kLast || list.count != count) std::abort();
  return 0;
}
