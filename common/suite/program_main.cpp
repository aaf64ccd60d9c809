#include "suite/program_main.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <iostream>

#include "terminal/curses_terminal.h"

namespace hv {

int ProgramMain(int argc, char** argv, const ProgramInfo& info,
                const std::function<void(Runtime&)>& run) {
  if (auto code = HandleArguments(argc, argv, info)) return *code;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::cerr << info.name << ": this is an interactive program; run it on a terminal\n";
    return 1;
  }

  const Settings& settings = ProcessSettings();
  std::string note;
  SuiteBlock block = SuiteBlockFromEnvironment(&note);
  std::optional<ProgramTransfer> transfer;
  std::string failure;
  int signal_number = 0;
  {
    CursesTerminal terminal;
    if (!terminal.ok()) {
      std::cerr << info.name << ": " << terminal.error() << '\n';
      return 1;
    }
    SystemClock clock;
    Console console(terminal, clock, SystemPrinter(settings.printer));
    SystemLauncher launcher(console);
    Runtime rt{console, launcher, block, settings};
    try {
      run(rt);
    } catch (const ProgramTransfer& t) {
      transfer = t;
    } catch (const TerminalSignal& s) {
      signal_number = s.signal_number;
    } catch (const std::exception& e) {
      failure = e.what();
    } catch (...) {
      failure = "unexpected exception";
    }
    console.CloseDevice();
    terminal.Close();
  }
  for (const std::string& warning : ProcessSettingsWarnings()) {
    std::cerr << info.name << ": " << warning << '\n';
  }
  if (!note.empty()) std::cerr << info.name << ": " << note << '\n';
  if (transfer && !transfer->message.empty())
    std::cerr << info.name << ": " << transfer->message << '\n';
  if (!failure.empty()) {
    std::cerr << info.name << ": internal error: " << failure << '\n';
    return 70;
  }
  if (signal_number != 0) {
    // End as the signal would have ended us, now that the terminal is restored.
    signal(signal_number, SIG_DFL);
    raise(signal_number);
    return 128 + signal_number;
  }
  if (transfer && !transfer->next_program.empty()) {
    std::string why = ExecProgram(transfer->next_program, &transfer->block);
    std::cerr << info.name << ": " << why << '\n';
    return 127;
  }
  return transfer ? transfer->exit_code : 0;
}

}  // namespace hv
