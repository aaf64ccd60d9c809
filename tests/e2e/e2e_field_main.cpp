// e2e_field: the smallest program of the suite with a number field, for the end-to-end tests. It
// shows one EditNumber field and, on Enter, the value taken, then asks again; ESC in the field
// hands over to the master menu with the block the program was started with. It is built beside the
// suite's executables so that the launcher finds the master menu there, and it is never installed.
#include "console/console.h"
#include "fields/edit_fields.h"
#include "suite/program_main.h"

int main(int argc, char** argv) {
  const hv::ProgramInfo info{"e2e_field",
                             "one number field, for the end-to-end tests",
                             "Type a number and Enter; ESC goes to the master menu.\n",
                             {}};
  return hv::ProgramMain(argc, argv, info, [](hv::Runtime& rt) {
    hv::Console& con = rt.console;
    con.ClearScreen();
    con.MoveCursor(1, 1);
    con.PrintText("FIELD TEST");
    con.MoveCursor(3, 1);
    con.PrintText("Value:");
    float value = 12.5f;
    while (true) {
      hv::EditNumber(con, rt.launcher, rt.block, 3, 10, 8, value);
      con.MoveCursor(5, 1);
      con.PrintText("Entered:");
      con.PrintNumber(value);
      con.PrintBlanks(10);
    }
  });
}
