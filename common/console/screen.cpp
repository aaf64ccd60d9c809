#include "console/screen.h"

#include <algorithm>

namespace hv {

std::string Screen::RowText(int row) const { return Text(row, 1, kCols); }

std::string Screen::Text(int row, int col, int length) const {
  std::string out;
  if (row < 1 || row > kRows || length <= 0) return out;
  // Cells left of column 1 do not exist; the text starts at column 1 then.
  int last = col > kCols - length + 1 ? kCols : col + length - 1;
  for (int c = std::max(col, 1); c <= last; ++c) out.push_back(static_cast<char>(At(row, c).ch));
  return out;
}

std::string Screen::Dump() const {
  std::string out;
  for (int r = 1; r <= kRows; ++r) {
    std::string line = RowText(r);
    line.erase(line.find_last_not_of(' ') + 1);
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace hv
