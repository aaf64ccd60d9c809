// pistpos: piston position and velocity at the valve events of a camshaft.
#include "pistpos.h"
#include "suite/program_main.h"

namespace {

const hv::ProgramInfo kInfo{
    "pistpos",
    "piston position and velocity at the valve events of a camshaft",
    R"(For one camshaft on one engine: type who you are, the engine and the camshaft (free texts for the
header, no commas), then the stroke, the RPM and the rod length (each above 0; the rod must be longer
than half the stroke), then the four valve events: intake opens (degrees before top centre), intake
closes (after bottom centre), exhaust opens (before bottom centre), exhaust closes (after top centre).
A table of six rows follows: each event and the two lobe centrelines, with the piston's distance from
top dead centre in inches and in percent of the stroke, and its speed in feet per second.

Keys: type a figure and press Enter. On the bottom row, "ENTER NEW DEGREES?" answered Y asks only the
four events again for the same engine; then "DO ANOTHER CAMSHAFT?" answered Y starts over, anything
else (Enter alone too) goes back to ENGCALC. F1 at any question shows help for the screen you
are on; any key goes back to the question.

Files: none. Environment: HALDRAVEK_SUITE carries the values handed from program to program; PISTPOS
passes them on unchanged to ENGCALC.

Example: stroke 3.48, RPM 6000, rod 5.7, intake 30/60, exhaust 70/40: the intake opens at 0.2999 in.
(8.6 % of the stroke) with the piston moving at 57.74 ft/sec.)",
    {}};

}  // namespace

int main(int argc, char** argv) {
  return hv::ProgramMain(argc, argv, kInfo, [](hv::Runtime& rt) { pistpos::PistPos(rt).Run(); });
}
