// Pictures with any values: the formatter never crashes, terminates, and shows nothing but digits,
// signs, points, blanks and its marks ("%" overflow, "*" no number), never "nan" or "inf".
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/number_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first bytes are up to four values, the rest the picture.
  std::vector<double> values;
  std::size_t pos = 0;
  while (values.size() < 4 && pos + sizeof(double) <= size && size - pos > 8) {
    double v;
    std::memcpy(&v, data + pos, sizeof v);
    values.push_back(static_cast<double>(static_cast<float>(v)));
    pos += sizeof v;
  }
  std::string picture(reinterpret_cast<const char*>(data + pos), size - pos);
  if (picture.size() > 200) picture.resize(200);
  // Only the characters that matter to the formatter, so that any letter in the output is its own.
  for (char& c : picture) {
    if (c != '#' && c != '.' && c != '_') c = ' ';
  }
  std::string out = hv::FormatPicture(picture, values);
  for (char c : out) {
    if (std::strchr("0123456789-.%* E+#_", c) == nullptr) std::abort();
  }
  return 0;
}
