#include "select/master_menu.h"

int main(int argc, char** argv) {
  const hv::ProgramInfo info{
      "haldravek",
      "the Haldravek engine utilities' master menu",
      "Starts the programs of the suite:\n"
      "  1 ENGCALC   engine calculators, and the way to AIRDATA, TESTCELL, SPRGDES\n"
      "  2 CAMREG    camshaft master list and recommended parts lists (CAM.DBF in the current "
      "folder)\n"
      "  3 SPRGDES   valve spring design\n"
      "  4 COMPRAT   compression ratios, bore and stroke chart, piston table\n"
      "  5 AIRDATA   atmospheric utilities\n"
      "  6 TESTCELL  dynamometer utilities\n"
      "  7 PISTPOS   piston position and velocity at the valve events\n"
      "  8 quit\n\n"
      "Keys: type the number and Enter; Backspace corrects. ESC in ENGCALC and in COMPRAT's "
      "number\n"
      "fields comes back here, as do AIRDATA's and TESTCELL's last menu choices.\n\n"
      "Files: none of its own. CAMREG works on CAM.DBF, CAM.DBT, HG.NDX and FAM.NDX in the "
      "current\n"
      "folder; COMPRAT reads BORSTR.DBF, BS.NDX, PISTONS.DBF and PS.NDX from the current folder "
      "or\n"
      "the installed data folder.\n\n"
      "Environment:\n"
      "  HALDRAVEK_PRINTER  print command for printed lists (default: append to lpt1.txt)\n"
      "  HALDRAVEK_DATA     folder of the sample data tables\n"
      "  NO_COLOR           show attributes instead of colours\n\n"
      "Example:\n  cd ~/haldravek && haldravek\n",
      {}};
  return hv::ProgramMain(argc, argv, info,
                         [](hv::Runtime& rt) { select_menu::MasterMenu(rt).Run(); });
}
