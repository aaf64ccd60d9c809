// The engine makers of the suite's charts, numbered 1 to 7 as the bore and stroke table BORSTR.DBF
// numbers them. The master menu hands them on in the suite block; a program started on its own
// shows these same names.
#pragma once

#include <array>
#include <string_view>

namespace hv {

inline constexpr std::array<std::string_view, 8> kMakerNames = {
    "", "AMC", "BUICK", "CHEVROLET", "CHRYSLER", "FORD", "OLDSMOBILE", "PONTIAC"};

}  // namespace hv
