// testcell: the dynamometer utilities of the Haldravek engine suite.
#include "suite/program_main.h"
#include "testcell.h"

namespace {

const hv::ProgramInfo kInfo{
    "testcell",
    "dynamometer utilities: observed and corrected horsepower, air correction factor, torque, BMEP",
    R"(A menu of five dynamometer calculations; answer with the option number and Enter:
  1  observed brake horsepower   OBHP = scale reading x arm length x RPM / 5252
  2  air correction factor       from the standard and the observed air data
  3  corrected brake horsepower  OBHP x correction factor (and the corrected torque)
  4  corrected torque            arm length x scale reading x correction factor
  5  brake mean effective pressure
       CID  = bore x bore x 0.7854 x stroke x cylinders
       BMEP = 150.8 (four-cycle) or 75.4 (two-cycle) x torque x factor / CID
  6  return to the master menu ("Select"), handing on the suite block unchanged

Every question shows the value it holds: Enter alone keeps it, a typed number replaces the whole
value. Figures typed once are offered again in later calculations of the same run; the option-1
arm length (1) and the engine type (4) return to their defaults whenever the menu is shown, the
standards (29.92 in. Hg, 60 deg. F, arm 1 ft) at every start of options 2 to 4. Yes/no questions
take Y, y, N or n; Enter alone is Y. F1 at any question shows help for the screen you are
on; any key goes back to the question.

Dry-air pressure of the observed air (barometer PB, dry bulb TD, wet bulb TW):
  X  = TW - 79
  SW = (1.033 - (0.000075 X - 0.000025 X)^2 / (X + 0.0000001)) ^ X
  VP = SW - (TD - TW) x (1 - (TW - 32) / 1571) x 0.000367 x PB
  PD = PB - VP
Air correction factor, the standard dry-air correction to the standard pressure PS and
temperature TS:
  CF = (PS / PD) x sqrt((TD + 460) / (TS + 460))
A factor above 1.1 or below 0.9 is warned about; options 3 and 4 then ask whether to go on.

Figures no formula can use are asked again in place: a typed engine type other than 2 or 4,
a typed bore, stroke or cylinder count of 0, a typed standard temperature or dry bulb at or
below -460 deg. F, a number beyond the single-precision range. When the observed air gives a
dry-air pressure of 0 or less, a plain line says that no correction factor can be given.
A result too large to show is reported as such.

Files: none. Environment: HALDRAVEK_SUITE carries the suite block from and to the other programs.

Example: option 2 with the standards confirmed and a barometer of 29.92, a dry bulb of 80 and a
wet bulb of 70 gives a dry-air pressure of 29.28 and CORRECTION FACTOR = 1.0413.
)",
    {}};

}  // namespace

int main(int argc, char** argv) {
  return hv::ProgramMain(argc, argv, kInfo, [](hv::Runtime& rt) { testcell::TestCell(rt).Run(); });
}
