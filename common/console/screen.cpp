#include "console/screen.h"

namespace hv {

std::string Screen::RowText(int row) const { return Text(row, 1, kCols); }

std::string Screen::Text(int row, int col, int length) const {
  std::string out;
  for (int c = col; c < col + length && c <= kCols; ++c) out.push_back(static_cast<char>(At(row, c).ch));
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
