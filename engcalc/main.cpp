// engcalc: the calculator hub of the Haldravek engine utilities.
#include "engcalc.h"
#include "suite/program_main.h"

namespace {

// The help text is a raw string, so its line breaks reach the reader exactly as typed here; keep
// the lines short when adding a calculator.
const hv::ProgramInfo kInfo{
    "engcalc",
    "engine calculators and the hub of the Haldravek engine utilities",
    R"(Two menu screens of engine calculators (displacement and air flow, valve
springs, axle ratio and tire size, intake and exhaust lengths, drag-race
horsepower, piston velocity and acceleration, turbocharger flow, swept volume,
marine 60% rule, tire stagger) and the way to COMPRAT, PISTPOS, AIRDATA,
TESTCELL and SPRGDES. Type an option and Enter; ESC goes to the master menu.

F1 at a question shows help for the screen you are on.

The manual: man engcalc)",
    {}};

}  // namespace

// The EngCalc object is a temporary built on the runtime that ProgramMain passes in, and it is
// gone once Run returns.
int main(int argc, char** argv) {
  return hv::ProgramMain(argc, argv, kInfo, [](hv::Runtime& rt) { engcalc::EngCalc(rt).Run(); });
}
