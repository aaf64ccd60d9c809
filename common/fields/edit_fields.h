// Edit-in-place fields: EditNumber, EditInteger and EditText show the current value at (row,
// column), let the user type a replacement key by key and keep the old value when nothing usable is
// typed. Up to width + 1 characters are accepted; the one that makes the count exceed the width
// ends the entry as Enter would, without the line end. ESC in EditNumber hands over to the master
// menu
// ("Select") with the block, through the launcher; EditInteger and EditText ignore it.
#pragma once

#include <cstdint>
#include <string>

#include "console/console.h"
#include "suite/launcher.h"
#include "suite/suite_block.h"

namespace hv {

void EditNumber(Console& console, Launcher& launcher, const SuiteBlock& block, int row, int column,
                int width, float& value);
void EditInteger(Console& console, int row, int column, int width, std::int16_t& value);
void EditText(Console& console, int row, int column, int width, std::string& value);

}  // namespace hv
