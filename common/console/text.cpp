/*
 * Trims text and reduces a typed answer to one letter; only the space character counts as blank,
 * so tabs and line ends stay.
 */
#include "console/text.h"

#include <cctype>

namespace hv {

std::string TrimLeft(std::string_view text) {
  std::size_t i = text.find_first_not_of(' ');
  return i == std::string_view::npos ? std::string() : std::string(text.substr(i));
}

std::string TrimRight(std::string_view text) {
  std::size_t i = text.find_last_not_of(' ');
  return i == std::string_view::npos ? std::string() : std::string(text.substr(0, i + 1));
}

std::string Trim(std::string_view text) { return TrimRight(TrimLeft(text)); }

std::string YesNoAnswer(std::string_view typed) {
  std::size_t i = typed.find_first_not_of(' ');
  if (i == std::string_view::npos) return "";
  // toupper is undefined for negative values other than EOF, hence the unsigned char step.
  return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(typed[i]))));
}

}  // namespace hv
