// The number forms of the console: the free form of PrintText, the pictures of PrintFormatted, and
// reading "the number a text begins with". Pure functions, shared by the screen and the printer.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace hv {

// Free form: a blank or "-", up to 7 significant digits without trailing zeros and without a "0"
// before the point, then a blank (12.5 -> " 12.5 ", 0.5 -> " .5 ", -3 -> "-3 "). Whole numbers
// below 10^8 print in full; values that need more than 7 significant digits, or that are very
// small, use an exponent form such as " 1.234568E+08 ". A value that is not finite prints as "
// ******* ".
std::string FormatNumber(double value);

// Picture form: every value fills the next numeric field of the picture ("##.##", ".###", "###.");
// other characters print as they stand, "_" prints the next character as it stands. Values are
// rounded half away from zero on their binary value; a field whose integer part does not fit prints
// "%" and the number in full; a value that is not finite, or beyond single precision, fills its
// field with "*". After the last value the text up to the next field is printed. With
// more values than fields the picture starts over.
std::string FormatPicture(std::string_view picture, std::span<const double> values);

struct LeadingNumber {
  double value = 0;        // 0 when the text begins with no number
  std::size_t length = 0;  // characters used, leading blanks included; 0 when there is no number
};
// The number a text begins with, after leading blanks: optional sign, digits, optional point and
// digits, optional exponent (E or D, optional sign, digits). "." alone counts as 0 with length 1.
LeadingNumber ParseLeadingNumber(std::string_view text);

// A double stored as a single-precision float, as every calculation stores its named results:
// nearest, an infinity of the right sign beyond the single range (explicitly, so the conversion is
// always defined), NaN stays NaN.
float StoreSingle(double value);

// Real to 16-bit integer as the programs store it: nearest, half away from zero. Values outside the
// 16-bit range give nullopt.
std::optional<std::int16_t> RoundToInt16(double value);

// Round half away from zero to `decimals` places on the exact binary value (decimals 0..9).
double RoundHalfAway(double value, int decimals);

}  // namespace hv
