// airdata: the atmospheric utilities of the suite.
#include "airdata.h"
#include "suite/program_main.h"

namespace {

const hv::ProgramInfo kInfo{
    "airdata",
    "atmospheric utilities: pressure at altitude, standard atmosphere, relative altitude, humidity",
    R"(A menu of six calculations on the air of an engine test or a race track:
  1  barometric pressure at a given altitude, from a sea-level reference pressure
  2  ICAO standard atmosphere at an altitude: pressure, temperature (C and F), speed of sound
  3  relative altitude, from an observed barometric pressure or from an observed altitude, with the
     air temperature and relative humidity
  4  vapour pressure at the dew point or at a known relative humidity
  5  dry barometer (dry-air pressure), from a relative humidity or from wet and dry bulb readings
  6  relative humidity from wet and dry bulb readings
  7  back to the master menu ("Select")
Pressures are in inches of mercury, altitudes in feet, temperatures in degrees Fahrenheit.

Keys: type a figure and press Enter. An empty answer to a reference question takes the default
shown (29.92 in. Hg, 60.0 F). A figure that cannot be used (a negative humidity, a pressure of 0 for
a barometer, a temperature at or below -460 F) is wiped and asked again. After each result
"AGAIN (Y-N) = Y" takes one key: Enter or Y repeats the calculation, N returns to the menu.
F1 at any question shows help for the screen you are on; any key goes back to the question.

Files: none. Environment: HALDRAVEK_SUITE carries the values handed from program to program; AIRDATA
passes them on unchanged to "Select".

Example: choice 1, Enter at the reference pressure, altitude 5000: 24.86 inches of mercury.)",
    {}};

}  // namespace

int main(int argc, char** argv) {
  return hv::ProgramMain(argc, argv, kInfo, [](hv::Runtime& rt) { airdata::AirData(rt).Run(); });
}
