// GOHOME: hands control back to the master menu at once. It shows nothing and reads nothing, so it
// never takes the terminal; the values handed to it go on to the master menu unchanged.
#include <signal.h>

#include <iostream>

#include "suite/launcher.h"
#include "suite/program_main.h"
#include "suite/suite_block.h"
#include "terminal/signals.h"

int main(int argc, char** argv) {
  const hv::ProgramInfo info{
      "gohome",
      "return to the Haldravek master menu",
      "Replaces itself by the master menu (haldravek) at once, handing on the values\n"
      "it was started with. It shows nothing and reads no keys.\n"
      "\n"
      "The manual: man gohome\n",
      {}};
  if (auto code = hv::HandleArguments(argc, argv, info)) return *code;
  hv::SuiteBlock block = hv::SuiteBlockFromEnvironment();
  // The signals that come during the hand-over are held for the master menu, which takes them
  // once its terminal is set up (a stop then stops it, a termination ends it, terminal restored).
  sigset_t handled = hv::signals::Handled(), before;
  sigprocmask(SIG_BLOCK, &handled, &before);
  std::string why = hv::ExecProgram("Select", &block);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  std::cerr << "gohome: " << why << '\n';
  return 127;
}
