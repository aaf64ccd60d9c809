#include "suite/program_main.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <iostream>

#include "terminal/curses_terminal.h"

namespace hv {
namespace {

void PrintUsage(std::ostream& out, const ProgramInfo& info) {
  out << "Usage: " << info.name << " [--help] [--version]\n";
}

}  // namespace

std::vector<std::string> DataDirectories() {
  std::vector<std::string> dirs;
  if (const std::string& data = ProcessSettings().data_folder; !data.empty()) {
    dirs.push_back(data);
  }
  dirs.push_back(OwnDirectory() + "/../" HV_DATA_SUBDIR);
  return dirs;
}

std::optional<int> HandleArguments(int argc, char** argv, const ProgramInfo& info) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (!args.empty() && args[0] == "--setting") {
    // One setting as the program sees it (for scripts, and to see where lists go).
    for (const std::string& warning : ProcessSettingsWarnings()) {
      std::cerr << info.name << ": " << warning << '\n';
    }
    auto value = args.size() == 2 ? SettingText(ProcessSettings(), args[1]) : std::nullopt;
    if (!value) {
      std::cerr << info.name << ": --setting takes one of printer, printer_encoding, page_length, "
                << "printer_question, data_folder, home_folder\n";
      return 2;
    }
    std::cout << *value << '\n';
    return 0;
  }
  for (const auto& a : args) {
    if (a == "--help" || a == "-h") {
      std::cout << info.name << " - " << info.summary << "\n\n";
      PrintUsage(std::cout, info);
      std::cout << "\n" << info.help;
      if (!info.help.empty() && info.help.back() != '\n') std::cout << '\n';
      return 0;
    }
    if (a == "--version") {
      std::cout << info.name << " (Haldravek engine utilities) " << HV_VERSION << '\n';
      return 0;
    }
  }
  if (info.handle_args) {
    if (auto code = info.handle_args(args)) return *code;
  } else if (!args.empty()) {
    std::cerr << info.name << ": unknown option '" << args.front() << "'\n";
    PrintUsage(std::cerr, info);
    std::cerr << "Try '" << info.name << " --help' for more information.\n";
    return 2;
  }
  return std::nullopt;
}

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
