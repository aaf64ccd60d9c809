#include "select/master_menu.h"

int main(int argc, char** argv) {
  const hv::ProgramInfo info{
      "haldravek",
      "the Haldravek engine utilities' master menu",
      "Starts the programs of the suite by number: 1 ENGCALC, 2 CAMREG, 3 SPRGDES, 4\n"
      "COMPRAT, 5 AIRDATA, 6 TESTCELL, 7 PISTPOS; 8 quits. Type the number and Enter.\n"
      "\n"
      "The manual: man haldravek (the suite as a whole: man 7 haldravek)\n",
      {}};
  return hv::ProgramMain(argc, argv, info,
                         [](hv::Runtime& rt) { select_menu::MasterMenu(rt).Run(); });
}
