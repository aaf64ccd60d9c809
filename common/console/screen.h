// Screen: the in-memory 25x80 text screen every program draws into. It is the truth of what a
// person sees; terminal back ends only render it. Characters are code page 437 bytes; colours are
// the PC's 16 foreground colours (+16 blinks) and 16 background colours.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace hv {

inline constexpr int kRows = 25;
inline constexpr int kCols = 80;

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t fg = 7;  // 0-31; 16 and above blink
  std::uint8_t bg = 0;  // 0-15
  bool operator==(const Cell&) const = default;
};

struct Screen {
  std::array<Cell, kRows * kCols> cells{};
  int cursor_row = 1;  // 1..25
  int cursor_col = 1;  // 1..80
  bool cursor_visible = true;
  bool cursor_block = false;  // a full-height cursor (scan lines 0 to 13)

  Cell& At(int row, int col) {
    return cells[static_cast<std::size_t>((row - 1) * kCols + col - 1)];
  }
  const Cell& At(int row, int col) const {
    return cells[static_cast<std::size_t>((row - 1) * kCols + col - 1)];
  }
  // The characters of one row (80 bytes) or of `length` cells from (row, col).
  std::string RowText(int row) const;
  std::string Text(int row, int col, int length) const;
  // All 25 rows, each with trailing blanks removed, joined by newlines: for test failure messages.
  std::string Dump() const;
};

}  // namespace hv
