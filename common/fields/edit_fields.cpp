#include "fields/edit_fields.h"

#include <cmath>
#include <limits>

#include "console/keys.h"

namespace hv {
namespace {

// The loop the three fields share: keys are read until Enter, or until one more character than the
// width has been typed. `accept` says which characters count.
template <typename Accept, typename OnEscape>
std::string ReadField(Console& console, int row, int column, int width, Accept accept,
                      OnEscape on_escape) {
  console.MoveCursor(row, column, 1);
  std::string typed;
  int count = 0;
  while (count <= width) {
    std::string key = console.WaitKey();
    if (key == keys::Extended(keys::kF1)) {
      console.ShowHelp();  // the screen comes back as it was, the keys typed so far kept
      continue;
    }
    if (key.empty() || keys::IsExtended(key)) continue;
    char c = key[0];
    if (c == keys::kEscape) {
      on_escape();
      continue;
    }
    if (c == keys::kEnter) {
      console.PrintText("", kLineEnd);
      break;
    }
    if (c == keys::kBackspace) {
      if (count == 0) continue;
      --count;
      console.MoveCursor(row, column + count);
      console.PrintText(" ");
      console.MoveCursor(row, column + count, 1);
      typed.resize(static_cast<std::size_t>(count));
      continue;
    }
    if (!accept(c)) continue;
    console.PrintText(std::string(1, c));
    if (count == 0) {
      // The first key wipes the rest of the old value.
      console.PrintBlanks(width - 1);
      console.MoveCursor(row, column + 1, 1);
    }
    typed.push_back(c);
    ++count;
  }
  return typed;
}

}  // namespace

void EditNumber(Console& console, Launcher& launcher, const SuiteBlock& block, int row, int column,
                int width, float& value) {
  if (value > 0.00005f) {
    console.MoveCursor(row, column - 1);
    console.PrintNumber(value);
  } else if (value < -0.00005f) {
    console.MoveCursor(row, column);
    console.PrintNumber(value);
  }
  std::string typed = ReadField(
      console, row, column, width,
      [](char c) { return (c >= '0' && c <= '9') || c == '-' || c == '.'; },
      [&] { launcher.RunProgram("Select", block); });
  if (typed > "-") {
    // A run of digits too long for single precision is nothing usable: the old value stays.
    double typed_value = ParseLeadingNumber(typed).value;
    if (std::fabs(typed_value) <= std::numeric_limits<float>::max()) {
      value = static_cast<float>(typed_value);
    }
  }
}

void EditInteger(Console& console, int row, int column, int width, std::int16_t& value) {
  if (value > 0) {
    console.MoveCursor(row, column - 1);
    console.PrintNumber(value);
  }
  std::string typed = ReadField(
      console, row, column, width, [](char c) { return c >= '.' && c <= '9'; }, [] {});
  if (typed > "-") {
    // Beyond the 16-bit range the old value stays.
    if (auto n = RoundToInt16(ParseLeadingNumber(typed).value)) value = *n;
  }
}

void EditText(Console& console, int row, int column, int width, std::string& value) {
  console.MoveCursor(row, column);
  console.PrintText(value);
  std::string typed = ReadField(
      console, row, column, width,
      [](char c) { return static_cast<unsigned char>(c) > 31 && c != 127; }, [] {});
  if (!typed.empty()) value = typed;
}

}  // namespace hv
