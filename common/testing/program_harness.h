// ProgramHarness: runs a program (or any screen routine) against the scripted terminal with a fixed
// clock, a recording launcher and a printer that keeps its text, and lets a test read the screen at
// (row, column). The run ends when the keys run out or the program hands over or ends.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "suite/launcher.h"
#include "suite/program_main.h"
#include "suite/suite_block.h"
#include "terminal/scripted_terminal.h"

namespace hv::testing {

class ProgramHarness {
 public:
  // Clock: 12-22-2026 09:05:30.
  ProgramHarness();
  explicit ProgramHarness(std::string_view typed) : ProgramHarness() { terminal.Type(typed); }

  // Runs `body` until the script ends (returns nullopt) or the program transfers (returns it).
  std::optional<ProgramTransfer> Run(const std::function<void(Runtime&)>& body);

  // Screen text at (row, col), `length` cells; the whole row without trailing blanks when length <
  // 0.
  std::string Text(int row, int col = 1, int length = -1) const;
  const Cell& At(int row, int col) const { return console.screen().At(row, col); }
  std::string Dump() const { return console.screen().Dump(); }

  ScriptedTerminal terminal;
  FixedClock clock;
  std::string printed;  // everything sent to "lpt1:" (code page 437)
  Console console;
  RecordingLauncher launcher;
  SuiteBlock block;
};

}  // namespace hv::testing
