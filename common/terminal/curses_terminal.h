// CursesTerminal: the screen model rendered on a real terminal through ncurses, and keys read from
// it in the PC's key forms. It owns the terminal state: it starts with newterm (so a missing or
// unusable terminal is an error to report, not an exit), restores the terminal when closed, and
// turns SIGINT, SIGTERM, SIGHUP and SIGQUIT into a TerminalSignal thrown from the next key read, so
// that the program unwinds, closes its files and restores the terminal. A terminal smaller than
// 80x25 shows a notice until it is large enough.
#pragma once

#include <array>
#include <cstdio>
#include <string>

#include "console/terminal.h"

namespace hv {

struct TerminalSignal {
  int signal_number = 0;
};

class CursesTerminal final : public Terminal {
 public:
  // The terminal of standard input and output; tests give the two ends of a pseudo-terminal.
  CursesTerminal() : CursesTerminal(stdin, stdout) {}
  CursesTerminal(std::FILE* in, std::FILE* out);
  ~CursesTerminal() override;
  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

  void Render(const Screen& screen) override;
  std::string ReadKey(bool wait) override;
  void Beep() override;
  void Suspend() override;
  void Resume() override;
  // Restores the terminal; the destructor does it too.
  void Close();

 private:
  bool LargeEnough() const;
  void ShowTooSmall();
  void Paint(bool force);
  std::string Translate(int result, unsigned int ch);

  bool ok_ = false;
  bool open_ = false;
  bool color_ = false;
  bool wide_colors_ = false;
  bool utf8_ = true;
  bool block_cursor_ = false;  // the terminal has a very visible cursor form
  std::string error_;
  void* screen_ = nullptr;  // SCREEN*
  Screen model_;
  Screen shown_;
  bool have_model_ = false;
  bool shown_valid_ = false;
};

}  // namespace hv
