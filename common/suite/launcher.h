// Launcher: starting other programs of the suite by name.
//
// RunProgram and EndProgram never return: they throw a ProgramTransfer that ProgramMain catches, so
// the terminal is restored before the process ends or replaces itself by the next program.
// CallProgram runs a child program on the terminal and comes back when it ends.
//
// Only the suite's own program names are known ("EngCalc", "SprgDes.exe", "COMPRAT", "PISTPOS",
// "AirData", "TestCell", "Select", and "CAMREG", "GOHOME" for the master menu), case and a trailing
// ".exe" ignored; each maps to an executable in the directory of the running program, never to one
// found on PATH, and is started without a shell.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "suite/suite_block.h"

namespace hv {

class Console;

// The executable name of a suite program name ("SprgDes.exe" -> "sprgdes"), or nullopt.
std::optional<std::string> ExecutableFor(std::string_view program_name);
// The directory of the running executable (from /proc/self/exe).
std::string OwnDirectory();
// The full path of a suite program beside the running one, or nullopt with the reason.
std::optional<std::string> ResolveProgram(std::string_view program_name, std::string& why);

// Thrown by RunProgram (next program set) and EndProgram (no next program).
struct ProgramTransfer {
  std::string next_program;  // suite program name; empty: the program ends
  SuiteBlock block;
  int exit_code = 0;
  // Shown on stderr once the terminal is restored (why a program ended early, say).
  std::string message;
};

class Launcher {
 public:
  virtual ~Launcher() = default;
  [[noreturn]] virtual void RunProgram(std::string_view name, const SuiteBlock& block);
  [[noreturn]] virtual void EndProgram();
  // Runs the program as a child; false when it could not be started (the reason has been shown).
  virtual bool CallProgram(std::string_view name) = 0;
};

// The real launcher: CallProgram suspends the console, runs the child and resumes. While the child
// runs, Ctrl-C and Ctrl-\ are the child's, a stop of the child stops this program too (after the
// child has restored the terminal), and a termination of this program is passed on to the child;
// this program then ends without taking the terminal back (the terminal's Resume ends it).
class SystemLauncher final : public Launcher {
 public:
  explicit SystemLauncher(Console& console) : console_(console) {}
  bool CallProgram(std::string_view name) override;

 private:
  Console& console_;
};

// For tests: records every call; CallProgram does nothing and succeeds.
class RecordingLauncher final : public Launcher {
 public:
  bool CallProgram(std::string_view name) override {
    calls.emplace_back(name);
    return call_result;
  }
  std::vector<std::string> calls;
  bool call_result = true;
};

// Replaces this process by the named program with the block in its environment. Returns only when
// that failed, with the reason.
std::string ExecProgram(std::string_view name, const SuiteBlock* block);

}  // namespace hv
