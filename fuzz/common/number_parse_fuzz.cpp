// The number a typed text begins with: never reads past the text, never claims more characters than
// there are, and an integer conversion stays in range.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/number_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  hv::LeadingNumber n = hv::ParseLeadingNumber(text);
  if (n.length > text.size()) std::abort();
  if (n.length == 0 && n.value != 0) std::abort();
  if (std::isnan(n.value)) std::abort();
  if (auto i = hv::RoundToInt16(n.value)) {
    if (std::fabs(static_cast<double>(*i) - n.value) > 0.5) std::abort();
  }
  std::string s = hv::FormatNumber(n.value);
  if (s.find("nan") != std::string::npos || s.find("inf") != std::string::npos) std::abort();
  return 0;
}
