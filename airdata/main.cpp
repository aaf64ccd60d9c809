// airdata: the atmospheric utilities of the suite.
#include "airdata.h"
#include "suite/program_main.h"

namespace {

const hv::ProgramInfo kInfo{
    "airdata",
    "atmospheric utilities: altitude, standard atmosphere, humidity",
    R"(Pressure at altitude, the ICAO standard atmosphere, relative altitude, vapour
pressure, dry barometer and relative humidity; pressures in inches of mercury,
altitudes in feet, temperatures in degrees Fahrenheit. Type an option and
Enter.

F1 at a question shows help for the screen you are on.

The manual: man airdata)",
    {}};

}  // namespace

// The AirData object is a temporary inside the lambda: it lives until Run is left by the
// transfer's exception, and a new call would start with its figures and sub-menu memory at 0.
int main(int argc, char** argv) {
  return hv::ProgramMain(argc, argv, kInfo, [](hv::Runtime& rt) { airdata::AirData(rt).Run(); });
}
