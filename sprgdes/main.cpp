// sprgdes: the valve spring designer of the Haldravek engine utilities.
#include "sprgdes.h"
#include "suite/program_main.h"

namespace {

const hv::ProgramInfo kInfo{
    .name = "sprgdes",
    .summary = "design a valve spring for given loads and heights, or analyse an existing one",
    .help =
        "Designs a compression valve spring with ends closed and ground square. A new design\n"
        "starts from the spring's inside or outside diameter, the valve closed load and height,\n"
        "the valve open load and height and the minimum coil clearance at valve open; for one\n"
        "wire diameter it shows the rate, coils, free and solid heights, clearances, stresses\n"
        "at valve closed, valve open and solid height, the allowable stresses of oil-tempered,\n"
        "chrome-vanadium, chrome-silicon and H-11 tool steel wire, the natural frequency and the\n"
        "weight. A range of wire diameters, .001 inch apart, is listed fourteen to a page with\n"
        "the standard chrome-vanadium (*) and chrome-silicon (+) sizes marked, until the coils\n"
        "leave less than the minimum clearance. An existing spring is analysed from its wire\n"
        "diameter, inside diameter, free height and total coils.\n"
        "\n"
        "Material factors default to steel wire (shear modulus 11500000 lb/in2, density .284\n"
        "lb/in3) and may be replaced for each design.\n"
        "\n"
        "Keys: type each answer and press Enter; Enter alone takes the default letter shown.\n"
        "Backspace edits the answer. F1 at any question shows help for the screen you are on;\n"
        "any key goes back to the question. The program ends from its Exit answers. Normally "
        "started\n"
        "from the engine calculator (menu item 18), to which it returns when it ends.\n"
        "\n"
        "Files: none are read or written. Environment: none of its own.\n"
        "\n"
        "Example: Enter, Enter, .85, 110, 1.75, 280, 1.25, .06, Enter, S, .18 designs a spring\n"
        "of .180 inch wire with a rate of 340 lb/in and 6.1 total coils.\n",
    .handle_args = {},
};

}  // namespace

int main(int argc, char** argv) {
  return hv::ProgramMain(argc, argv, kInfo, [](hv::Runtime& rt) { sprgdes::SprgDes(rt).Run(); });
}
