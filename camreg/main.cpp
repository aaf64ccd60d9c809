// camreg: the camshaft master list and its recommended-parts lists.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cam_files.h"
#include "camreg.h"
#include "suite/program_main.h"

namespace {

const hv::ProgramInfo kInfo{
    "camreg", "maintain the camshaft master list and its recommended-parts lists",
    R"(       camreg --init

The maker's master list of camshafts (CAM.DBF, with HG.NDX and FAM.NDX) and
each camshaft's recommended-parts lists (CAM.DBT), in the current folder;
lists are shown on the screen or printed.

  --init   create an empty camshaft set in the current folder; never
           overwrites a file

The manual: man camreg
)",
    [](const std::vector<std::string>& args) -> std::optional<int> {
      if (args.empty()) return std::nullopt;
      if (args.size() == 1 && args[0] == "--init") {
        std::string message;
        bool ok = camreg::CreateEmptyCamSet(".", message);
        (ok ? std::cout : std::cerr) << "camreg: " << message << '\n';
        return ok ? 0 : 1;
      }
      const std::string& bad = args[0] == "--init" && args.size() > 1 ? args[1] : args[0];
      std::cerr << "camreg: unknown option '" << bad << "'\n"
                << "Usage: camreg [--init] [--help] [--version]\n"
                << "Try 'camreg --help' for more information.\n";
      return 2;
    }};

}  // namespace

int main(int argc, char** argv) {
  return hv::ProgramMain(argc, argv, kInfo, [](hv::Runtime& rt) { camreg::CamReg(rt).Run(); });
}
