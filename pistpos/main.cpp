// pistpos: piston position and velocity at the valve events of a camshaft.
#include "pistpos.h"
#include "suite/program_main.h"

namespace {

const hv::ProgramInfo kInfo{
    "pistpos",
    "piston position and velocity at the valve events of a camshaft",
    R"(A table of the piston's position and speed at the six valve events of a
camshaft, from the stroke, RPM, rod length and the four opening and closing
points.

F1 at a question shows help for the screen you are on.

The manual: man pistpos)",
    {}};

}  // namespace

int main(int argc, char** argv) {
  return hv::ProgramMain(argc, argv, kInfo, [](hv::Runtime& rt) { pistpos::PistPos(rt).Run(); });
}
