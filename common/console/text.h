// Small text helpers every program's screens use on what the user typed and on fields read from
// files: blanks trimmed at either end, and the letter of a yes/no answer.
#pragma once

#include <string>
#include <string_view>

namespace hv {

std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);
std::string Trim(std::string_view text);

// The first character after leading blanks, in upper case; "" when nothing but blanks was typed.
std::string YesNoAnswer(std::string_view typed);

}  // namespace hv
