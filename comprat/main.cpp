#include "comprat.h"
#include "suite/program_main.h"

namespace {

const hv::ProgramInfo kInfo{
    "comprat",
    "compression ratio utility: ratios from figures, the bore and stroke chart, piston tables",
    R"(COMPRAT computes the compression ratio of an engine. Its menu offers:
  1  the standard bore and stroke chart: choose a manufacturer and 4, 6 or 8 cylinders, then a
     line of the chart to take its bore and stroke;
  2  a compression ratio from typed figures: bore, stroke, head volume, piston dome volume (a
     dished piston is negative), deck height, head gasket thickness and gasket bore;
  3  the chart, then a table of the ratios of every TRW and SP piston size of the chosen engine
     for a head volume and gasket bore that you type (16 rows to a page);
  4  exit: back to ENGCALC when COMPRAT was started from the suite, otherwise the end.

Keys: type a figure over the one shown and press Enter; Enter alone keeps the figure shown.
ESC in a number field goes to the master menu. At "Enter B to Begin this screen again; M,
return to Menu: M" type B to do the screen again; Enter returns to the menu. F1 at any
question shows help for the screen you are on; any key goes back to the question.

Files (read only): BORSTR.DBF with BS.NDX (standard bores and strokes) and PISTONS.DBF with
PS.NDX (pistons), taken from the current directory when they are there, otherwise from the
installed data directory (the piston table shipped is a sample catalogue).

Environment: HALDRAVEK_DATA names the data directory; HALDRAVEK_SUITE carries the values handed
from program to program (bore, stroke, cylinders, manufacturer names).

Example: choice 2 with bore 4, stroke 3.48, head 64 cc, dome 5 cc, deck .025, gasket .039 and
gasket bore 4.1 shows THE COMPRESSION RATIO IS  10.87 TO 1.)",
    {}};

}  // namespace

int main(int argc, char** argv) {
  return hv::ProgramMain(argc, argv, kInfo, [](hv::Runtime& rt) { comprat::Comprat(rt).Run(); });
}
