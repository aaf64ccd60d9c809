// sprgdes: the valve spring designer of the Haldravek engine utilities.
#include "sprgdes.h"
#include "suite/program_main.h"

namespace {

const hv::ProgramInfo kInfo{
    .name = "sprgdes",
    .summary = "design a valve spring for given loads and heights, or analyse one",
    .help =
        "A compression valve spring with ends closed and ground square, designed for a\n"
        "pair of valve loads and heights for one wire diameter or a range of them; or\n"
        "an existing spring analysed. Type each answer and Enter; Enter alone takes the\n"
        "default shown.\n"
        "\n"
        "F1 at a question shows help for the screen you are on.\n"
        "\n"
        "The manual: man sprgdes\n",
    .handle_args = {},
};

}  // namespace

int main(int argc, char** argv) {
  return hv::ProgramMain(argc, argv, kInfo, [](hv::Runtime& rt) { sprgdes::SprgDes(rt).Run(); });
}
