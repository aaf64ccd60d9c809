// testcell: the dynamometer utilities of the Haldravek engine suite.
#include "suite/program_main.h"
#include "testcell.h"

namespace {

const hv::ProgramInfo kInfo{
    "testcell",
    "dynamometer utilities: corrected horsepower, torque and BMEP",
    R"(Observed and corrected brake horsepower, the air correction factor, corrected
torque and brake mean effective pressure. Type an option and Enter; Enter
alone keeps a value shown.

F1 at a question shows help for the screen you are on.

The manual: man testcell
)",
    {}};

}  // namespace

int main(int argc, char** argv) {
  return hv::ProgramMain(argc, argv, kInfo, [](hv::Runtime& rt) { testcell::TestCell(rt).Run(); });
}
