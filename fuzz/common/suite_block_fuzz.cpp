// The suite block decoder takes text from the environment: whatever it accepts must re-encode to a
// block that decodes to the same values, with names the screen can show.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "suite/suite_block.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto d = hv::DecodeSuiteBlock(text);
  if (!d) return 0;
  for (const auto& name : d->block.makerNames) {
    if (name.size() > hv::kMakerNameMax) std::abort();
    for (unsigned char c : name) {
      if (c < 32 || c == 127) std::abort();
    }
  }
  auto again = hv::DecodeSuiteBlock(hv::EncodeSuiteBlock(d->block));
  if (!again || !(again->block == d->block)) std::abort();
  return 0;
}
