// minimal_curses: the plainest curses program that draws a given screen, the yardstick of the
// terminal benchmark. It reads a frame (the cells of a screen as the emulator saw them), draws it
// with newterm, one refresh, and then echoes typed characters at the cursor until ESC or q.
//
// Frame file: a first line "rows cols cursor_row cursor_col", then one line per cell, row by row:
// "fg bg flags text" with colour indexes (-1: the terminal's default), flags 1 bold, 2 reverse,
// 4 blink, and the cell's text in UTF-8.
#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <ncursesw/curses.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

struct FrameCell {
  int fg = -1, bg = -1, flags = 0;
  std::wstring text;
};

std::wstring Widen(const std::string& utf8) {
  std::wstring out(utf8.size() + 1, L'\0');
  std::size_t n = std::mbstowcs(out.data(), utf8.c_str(), out.size());
  if (n == static_cast<std::size_t>(-1)) return L"?";
  out.resize(n);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  if (argc != 2) {
    std::fprintf(stderr, "usage: minimal_curses FRAME-FILE\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  int rows = 0, cols = 0, cursor_row = 1, cursor_col = 1;
  in >> rows >> cols >> cursor_row >> cursor_col;
  std::string line;
  std::getline(in, line);
  std::vector<FrameCell> cells;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    FrameCell c;
    fields >> c.fg >> c.bg >> c.flags;
    std::string text;
    if (fields.get() == ' ') std::getline(fields, text);
    c.text = Widen(text.empty() ? std::string(" ") : text);
    cells.push_back(std::move(c));
  }
  if (rows <= 0 || cols <= 0 || cells.size() != static_cast<std::size_t>(rows * cols)) {
    std::fprintf(stderr, "minimal_curses: %s is not a frame\n", argv[1]);
    return 2;
  }

  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) return 1;
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  start_color();
  std::map<std::pair<int, int>, short> pairs;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const FrameCell& cell = cells[static_cast<std::size_t>(r * cols + c)];
      short pair = 0;
      if (cell.fg != -1 || cell.bg != -1) {
        auto key = std::make_pair(cell.fg < 0 ? COLOR_WHITE : cell.fg,
                                  cell.bg < 0 ? COLOR_BLACK : cell.bg);
        auto it = pairs.find(key);
        if (it == pairs.end()) {
          short n = static_cast<short>(pairs.size() + 1);
          init_pair(n, static_cast<short>(key.first), static_cast<short>(key.second));
          it = pairs.emplace(key, n).first;
        }
        pair = it->second;
      }
      attr_t attr = A_NORMAL;
      if (cell.flags & 1) attr |= A_BOLD;
      if (cell.flags & 2) attr |= A_REVERSE;
      if (cell.flags & 4) attr |= A_BLINK;
      cchar_t cc;
      setcchar(&cc, cell.text.c_str(), attr, pair, nullptr);
      mvadd_wch(r, c, &cc);
    }
  }
  move(cursor_row - 1, cursor_col - 1);
  refresh();
  while (true) {
    int ch = getch();
    if (ch == 27 || ch == 'q' || ch == ERR) break;
    if (ch >= ' ' && ch < 127) {
      addch(static_cast<chtype>(ch));
      refresh();
    }
  }
  endwin();
  delscreen(screen);
  return 0;
}
