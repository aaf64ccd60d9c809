/*
 * Starts the program: the suite's shared entry point gets the command line and the program's
 * description, and its callback builds a Comprat on the given runtime and runs it.
 */
#include "comprat.h"
#include "suite/program_main.h"

namespace {

const hv::ProgramInfo kInfo{
    "comprat",
    "compression ratios, the bore and stroke chart and piston tables",
    R"(A compression ratio from typed figures, the standard bore and stroke chart
(BORSTR.DBF), and the ratios of every piston of an engine (PISTONS.DBF). Type
an option and Enter; ESC in a number field goes to the master menu.

F1 at a question shows help for the screen you are on.

The manual: man comprat)",
    {}};

}  // namespace

int main(int argc, char** argv) {
  return hv::ProgramMain(argc, argv, kInfo, [](hv::Runtime& rt) { comprat::Comprat(rt).Run(); });
}
