// PtyScreen: an in-process pseudo-terminal of 25x80 whose output is read by a thread and fed into a
// terminal emulator (libvterm), so that a test can run the curses back end on it, type the bytes a
// terminal sends, and read the cells a person would see.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace hv::testing {

struct SeenCell {
  std::u32string text;  // the cell's characters; U" " for an empty cell
  bool bold = false, blink = false, reverse = false;
  int fg = -1, bg = -1;  // colour index, -1 the terminal's default
  bool operator==(const SeenCell&) const = default;
};

struct SeenScreen {
  std::vector<SeenCell> cells;  // row by row
  int cursor_row = 0, cursor_col = 0;
  bool cursor_visible = true;
  bool operator==(const SeenScreen&) const = default;
  std::string RowText(int row) const;  // 1-based, UTF-8
};

class PtyScreen {
 public:
  PtyScreen();
  ~PtyScreen();
  PtyScreen(const PtyScreen&) = delete;
  PtyScreen& operator=(const PtyScreen&) = delete;

  bool ok() const { return master_ >= 0; }
  // The terminal's two ends as the curses back end takes them.
  std::FILE* in() const { return in_; }
  std::FILE* out() const { return out_; }
  // Bytes typed on the terminal.
  void Send(std::string_view bytes);
  // Waits until everything written to the terminal so far has reached the emulator.
  bool Sync();
  SeenScreen Snapshot() const;

 private:
  void ReadLoop();

  int master_ = -1;
  int slave_ = -1;
  std::FILE* in_ = nullptr;
  std::FILE* out_ = nullptr;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  bool cursor_visible_ = true;
  std::mutex mu_;
  std::string pending_;  // read from the terminal, not yet fed to the emulator
  bool stop_ = false;
  int marks_ = 0;
  std::thread reader_;
};

}  // namespace hv::testing
