// camreg: the camshaft master list and its recommended-parts lists.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cam_files.h"
#include "camreg.h"
#include "suite/program_main.h"

namespace {

const hv::ProgramInfo kInfo{
    "camreg", "maintain the camshaft master list and its recommended-parts lists",
    R"(       camreg --init

CAMREG keeps the maker's master list of camshafts: part numbers, lifts and durations,
lash, lobe centrelines, engine family, valve spring loads and the cam's characteristics,
with two recommended-parts lists for each camshaft (the maker's parts with their part
numbers and notes, and other recommended equipment as free lines).

At start CAMREG asks whether a printer is available; printed lists then go to the printer
(see HALDRAVEK_PRINTER below), otherwise to the screen. The main menu offers:
  1  add camshafts          2  view and change a camshaft    3  delete a camshaft
  4  view the list of camshafts, a page at a time
  5  print the list of camshafts
  6  the recommended-parts lists: create, change, view and print
  7  quit
Numbers outside 1 to 7 sound the bell. Yes/no questions take Enter as the default shown.
Item lists are answered like "1 4,9" or "3-7"; Enter alone means no change.

Choices 4 and 5 first ask which camshafts: Enter alone lists all of them in part-number
order, an engine family (R454 for a roller follower, 350 for either follower) lists that
family, and the start of a part number (35-56) the part numbers that begin so. On a page
of the list, a row's number and Enter open that camshaft's record to view or change it.

Esc at any question leaves the camshaft or list being worked on without writing anything
and goes back to the menu it came from; at the main menu it quits. "?" answered where a
list number is asked shows the lists CAM.DBT holds (number, kind, title, newest first).

Files (all in the current folder, opened when a choice starts and closed when it ends):
  CAM.DBF   the camshaft records (dBASE III table)
  CAM.DBT   the recommended-parts lists (dBASE III memo file); a saved list always gets a
            new list number and the old copy is kept
  HG.NDX    index by maker's part number;  FAM.NDX  index by engine family
The files are never created by the interactive program. To start an empty list in the
current folder:
  camreg --init     creates CAM.DBF, CAM.DBT, HG.NDX and FAM.NDX; refuses when any of
                    them exists, so an existing list is never overwritten

Environment:
  HALDRAVEK_PRINTER  command that receives printed lists (for example "lp -d office");
                     without it they are appended to lpt1.txt in the current folder

Example:
  mkdir cams && cd cams && camreg --init && camreg
)",
    [](const std::vector<std::string>& args) -> std::optional<int> {
      if (args.empty()) return std::nullopt;
      if (args.size() == 1 && args[0] == "--init") {
        std::string message;
        bool ok = camreg::CreateEmptyCamSet(".", message);
        (ok ? std::cout : std::cerr) << "camreg: " << message << '\n';
        return ok ? 0 : 1;
      }
      const std::string& bad = args[0] == "--init" && args.size() > 1 ? args[1] : args[0];
      std::cerr << "camreg: unknown option '" << bad << "'\n"
                << "Usage: camreg [--init] [--help] [--version]\n"
                << "Try 'camreg --help' for more information.\n";
      return 2;
    }};

}  // namespace

int main(int argc, char** argv) {
  return hv::ProgramMain(argc, argv, kInfo, [](hv::Runtime& rt) { camreg::CamReg(rt).Run(); });
}
