// camreg: the camshaft master list and its recommended-parts lists.
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cam_files.h"
#include "camreg.h"
#include "suite/program_main.h"

namespace {

// The installed sample camshaft set: the first data folder that holds one.
std::string SampleDirectory() {
  const std::vector<std::string> dirs = hv::DataDirectories();
  for (const std::string& dir : dirs) {
    std::error_code ec;
    const std::filesystem::path cam = std::filesystem::path(dir) / "cam";
    if (std::filesystem::is_regular_file(cam / "CAM.DBF", ec)) return cam.lexically_normal();
  }
  return dirs.empty() ? std::string("cam") : dirs.front() + "/cam";
}

const hv::ProgramInfo kInfo{
    "camreg", "maintain the camshaft master list and its recommended-parts lists",
    R"(       camreg --init
       camreg --sample

CAMREG keeps the maker's master list of camshafts: part numbers, lifts and durations,
lash, lobe centrelines, engine family, valve spring loads and the cam's characteristics,
with two recommended-parts lists for each camshaft (the maker's parts with their part
numbers and notes, and other recommended equipment as free lines).

At start CAMREG asks whether a printer is available; printed lists then go to the printer
(see HALDRAVEK_PRINTER below), otherwise to the screen. The main menu offers:
  1  add camshafts          2  view and change a camshaft    3  delete a camshaft
  4  view the list of camshafts (in part-number order, a page at a time)
  5  print the list of camshafts
  6  the recommended-parts lists: create, change, view and print
  7  quit
Numbers outside 1 to 7 sound the bell. Yes/no questions take Enter as the default shown.
Item lists are answered like "1 4,9" or "3-7"; Enter alone means no change.

Files (all in the current folder, opened when a choice starts and closed when it ends):
  CAM.DBF   the camshaft records (dBASE III table)
  CAM.DBT   the recommended-parts lists (dBASE III memo file); a saved list always gets a
            new list number and the old copy is kept
  HG.NDX    index by maker's part number;  FAM.NDX  index by engine family
The files are never created by the interactive program. In the current folder:
  camreg --init     creates what is missing: all four files in an empty folder; beside
                    an existing CAM.DBF an empty CAM.DBT and each missing index built
                    from the table; a file that exists is never changed
  camreg --sample   copies the sample camshaft list into a folder that has none of the
                    four files (--init --sample is the same)

Environment:
  HALDRAVEK_PRINTER  command that receives printed lists (for example "lp -d office");
                     without it they are appended to lpt1.txt in the current folder

Example:
  mkdir cams && cd cams && camreg --init && camreg
)",
    [](const std::vector<std::string>& args) -> std::optional<int> {
      if (args.empty()) return std::nullopt;
      bool init = false, sample = false;
      for (const std::string& arg : args) {
        if (arg == "--init" && !init) {
          init = true;
        } else if (arg == "--sample" && !sample) {
          sample = true;
        } else {
          std::cerr << "camreg: unknown option '" << arg << "'\n"
                    << "Usage: camreg [--init] [--sample] [--help] [--version]\n"
                    << "Try 'camreg --help' for more information.\n";
          return 2;
        }
      }
      std::string message;
      bool ok = false;
      if (sample) {
        ok = camreg::CopySampleCamSet(SampleDirectory(), ".", message);
      } else {
        ok = camreg::CreateMissingCamPieces(".", message);
      }
      (ok ? std::cout : std::cerr) << "camreg: " << message << '\n';
      return ok ? 0 : 1;
    }};

}  // namespace

int main(int argc, char** argv) {
  return hv::ProgramMain(argc, argv, kInfo, [](hv::Runtime& rt) { camreg::CamReg(rt).Run(); });
}
