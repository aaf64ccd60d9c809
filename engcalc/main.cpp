// engcalc: the calculator hub of the Haldravek engine utilities.
#include "engcalc.h"
#include "suite/program_main.h"

namespace {

const hv::ProgramInfo kInfo{
    "engcalc",
    "engine calculators and the menu of the Haldravek engine utilities",
    R"(ENGCALC shows two menu screens. Screen 1 holds the built-in calculators:
  1  cubic inch displacement and CFM air flow
  2  valve spring rate and load
  3  axle ratio, MPH, tire diameter or circumference
  5  tuned intake stack length
  6  exhaust header length and inside diameter
  7  drag race horsepower from weight and trap speed
  8  piston velocity          9  piston acceleration
 10  turbocharger compressor flow
 11  swept volume against crank angle (a table of 0 to 180 degrees)
 12  marine engine 60% rule  13  oval track tire stagger
Options 4 and 14 start the compression ratio utility (comprat) and the valve timing
utility (pistpos); option 15 shows screen 2, whose options 16 and 17 start the
atmospheric (airdata) and dynamometer (testcell) utilities and 18 runs the valve
spring designer (sprgdes) and comes back to screen 1.

Keys: type an answer into the highlighted field and press Enter; Backspace erases. F1 in a
field shows help for the screen you are on; any key goes back to the field as it was.
A value out of range, or one that would make a calculation impossible, is simply
asked again. Every calculator ends with "AGAIN (Y,N) ?": Y repeats it, N or Enter
returns to screen 1. ESC in any field ends ENGCALC and starts the master menu.

Files: none. The other programs are started from the directory of this one.
Environment: HALDRAVEK_SUITE carries the values handed from program to program (the
bore and stroke of options 6, 8, 9 and 11 travel on to comprat).

Example: choose 8, type 7000 and 3.48: MAXIMUM PISTON VELOCITY IS 3877.0 FEET PER MINUTE.)",
    {}};

}  // namespace

int main(int argc, char** argv) {
  return hv::ProgramMain(argc, argv, kInfo, [](hv::Runtime& rt) { engcalc::EngCalc(rt).Run(); });
}
