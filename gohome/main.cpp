// GOHOME: hands control back to the master menu at once. It shows nothing and reads nothing, so it
// never takes the terminal; the values handed to it go on to the master menu unchanged.
#include <iostream>

#include "suite/launcher.h"
#include "suite/program_main.h"
#include "suite/suite_block.h"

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
  std::string why = hv::ExecProgram("Select", &block);
  std::cerr << "gohome: " << why << '\n';
  return 127;
}
