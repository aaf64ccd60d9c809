#include "console/number_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace hv {
namespace {

constexpr const char* kNotANumber = "*******";

// Exact decimal expansion of a double (glibc prints the exact binary value), split into the digits
// before and after the point, without sign.
void ExactDigits(double magnitude, std::string& int_part, std::string& frac_part) {
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.60f", magnitude);
  std::string s = buf;
  auto dot = s.find('.');
  int_part = s.substr(0, dot);
  frac_part = dot == std::string::npos ? "" : s.substr(dot + 1);
}

// Adds one to a string of decimal digits; returns true when it gained a digit.
bool Increment(std::string& digits) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] == '9') {
      digits[i] = '0';
    } else {
      ++digits[i];
      return false;
    }
  }
  digits.insert(digits.begin(), '1');
  return true;
}

// Rounds |value| half away from zero to `decimals` places; digits before and after the point.
void RoundedDigits(double magnitude, int decimals, std::string& int_part, std::string& frac_part) {
  ExactDigits(magnitude, int_part, frac_part);
  bool round_up = static_cast<std::size_t>(decimals) < frac_part.size() &&
                  frac_part[static_cast<std::size_t>(decimals)] >= '5';
  frac_part.resize(static_cast<std::size_t>(decimals), '0');
  if (round_up) {
    std::string all = int_part + frac_part;
    Increment(all);
    int_part = all.substr(0, all.size() - frac_part.size());
    frac_part = all.substr(all.size() - frac_part.size());
  }
  auto nz = int_part.find_first_not_of('0');
  int_part = nz == std::string::npos ? "0" : int_part.substr(nz);
}

std::string StripTrailingZeros(std::string s) {
  if (s.find('.') == std::string::npos) return s;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// Mantissa with up to 7 significant digits and a two-digit exponent: 1.234568E+08.
std::string ExponentForm(double magnitude) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6E", magnitude);
  std::string s = buf;
  auto e = s.find('E');
  std::string mantissa = StripTrailingZeros(s.substr(0, e));
  return mantissa + s.substr(e);
}

struct PictureField {
  std::size_t begin = 0, end = 0;  // [begin, end) in the picture
  int int_positions = 0;           // "#" before the point
  int decimals = 0;                // "#" after the point
  bool has_point = false;
};

// Finds the next numeric field at or after `pos`, skipping "_" escapes. Returns false when none.
bool NextField(std::string_view pic, std::size_t pos, PictureField& f) {
  for (std::size_t i = pos; i < pic.size(); ++i) {
    if (pic[i] == '_') {
      ++i;
      continue;
    }
    bool starts = pic[i] == '#' || (pic[i] == '.' && i + 1 < pic.size() && pic[i + 1] == '#');
    if (!starts) continue;
    f = PictureField{};
    f.begin = i;
    std::size_t j = i;
    for (; j < pic.size(); ++j) {
      if (pic[j] == '#') {
        (f.has_point ? f.decimals : f.int_positions)++;
      } else if (pic[j] == '.' && !f.has_point) {
        f.has_point = true;
      } else {
        break;
      }
    }
    f.end = j;
    return true;
  }
  return false;
}

// Appends the literal text of pic[from, to), resolving "_" escapes.
void AppendLiteral(std::string& out, std::string_view pic, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i) {
    if (pic[i] == '_' && i + 1 < pic.size()) {
      out.push_back(pic[++i]);
    } else {
      out.push_back(pic[i]);
    }
  }
}

std::string FormatField(const PictureField& f, double value) {
  int width = f.int_positions + f.decimals + (f.has_point ? 1 : 0);
  // Beyond single precision is no stored figure (an overflowed step): marked like a value that is
  // not finite, rather than some 300 digits across the screen.
  if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) {
    return std::string(static_cast<std::size_t>(width), '*');
  }
  std::string int_part, frac_part;
  RoundedDigits(std::fabs(value), f.decimals, int_part, frac_part);
  bool negative = std::signbit(value) &&
                  (int_part != "0" || frac_part.find_first_not_of('0') != std::string::npos);
  std::string sign = negative ? "-" : "";
  std::string whole = int_part == "0" ? "" : int_part;
  std::string tail = f.has_point ? "." + frac_part : "";
  int needed = static_cast<int>(sign.size() + whole.size());
  if (needed > f.int_positions || (whole.empty() && !f.has_point && f.int_positions == 0)) {
    // The integer part does not fit: "%" and the number in full.
    return "%" + sign + (whole.empty() ? "0" : whole) + tail;
  }
  if (whole.empty() && needed < f.int_positions)
    whole = "0";  // "0" before the point when there is room
  if (whole.empty() && !f.has_point) whole = "0";
  std::string body = sign + whole + tail;
  return std::string(static_cast<std::size_t>(width) - body.size(), ' ') + body;
}

}  // namespace

double RoundHalfAway(double value, int decimals) {
  if (!std::isfinite(value)) return value;
  decimals = std::clamp(decimals, 0, 60);
  std::string int_part, frac_part;
  RoundedDigits(std::fabs(value), decimals, int_part, frac_part);
  double r = std::strtod((int_part + "." + frac_part).c_str(), nullptr);
  return std::signbit(value) ? -r : r;
}

std::string FormatNumber(double value) {
  if (!std::isfinite(value)) return std::string(" ") + kNotANumber + " ";
  std::string sign = std::signbit(value) && value != 0 ? "-" : " ";
  double m = std::fabs(value);
  std::string body;
  if (m == 0) {
    body = "0";
  } else if (m == std::floor(m) && m < 1e8) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", m);
    body = buf;
  } else {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.7G", m);
    body = buf;
    if (body.find('E') != std::string::npos) {
      body = ExponentForm(m);
    } else {
      body = StripTrailingZeros(body);
      // Seven significant digits; a small value whose digits start far right of the point, such as
      // .00001234, is shown in exponent form instead of losing its digits.
      if (m < 0.01) {
        std::string digits = body.substr(body.find('.') + 1);
        if (digits.size() > 7) body = ExponentForm(m);
      }
      if (body.rfind("0.", 0) == 0) body.erase(0, 1);
    }
  }
  return sign + body + " ";
}

std::string FormatPicture(std::string_view picture, std::span<const double> values) {
  std::string out;
  PictureField f;
  bool any_field = NextField(picture, 0, f);
  if (!any_field) {
    AppendLiteral(out, picture, 0, picture.size());
    return out;
  }
  std::size_t pos = 0;
  std::size_t next = 0;
  while (true) {
    if (!NextField(picture, pos, f)) {
      // Past the last field: the rest of the picture, and start over when values remain.
      AppendLiteral(out, picture, pos, picture.size());
      if (next >= values.size()) break;
      pos = 0;
      continue;
    }
    AppendLiteral(out, picture, pos, f.begin);
    if (next >= values.size()) break;  // text after the last used field, up to the next field
    out += FormatField(f, values[next++]);
    pos = f.end;
  }
  return out;
}

LeadingNumber ParseLeadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::string num;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) num.push_back(text[i++]);
  std::size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') num.push_back(text[i++]), ++digits;
  bool point = false;
  if (i < text.size() && text[i] == '.') {
    point = true;
    num.push_back(text[i++]);
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') num.push_back(text[i++]), ++digits;
  }
  if (digits == 0) {
    if (point) return {0.0, i};  // "." alone, or "-." : zero
    return {0.0, 0};
  }
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::size_t j = i + 1;
    std::string exp = "e";
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exp.push_back(text[j++]);
    while (j + 1 < text.size() && text[j] == '0' && text[j + 1] >= '0' && text[j + 1] <= '9') ++j;
    std::size_t exp_digits = 0;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9' && exp_digits < 6)
      exp.push_back(text[j++]), ++exp_digits;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9')
      ++j;  // absurd exponents end up as inf
    if (exp_digits > 0) {
      num += exp;
      i = j;
    }
  }
  return {std::strtod(num.c_str(), nullptr), i};
}

float StoreSingle(double value) {
  if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
  // The smallest magnitude that no longer rounds to the largest single: FLT_MAX (0x1.fffffep+127)
  // plus half of its last place.
  constexpr double kOverflow = 0x1.ffffffp+127;
  static_assert(kOverflow - std::numeric_limits<float>::max() == 0x1p103);
  if (std::fabs(value) >= kOverflow) {
    return value > 0 ? std::numeric_limits<float>::infinity()
                     : -std::numeric_limits<float>::infinity();
  }
  return static_cast<float>(value);
}

std::optional<std::int16_t> RoundToInt16(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  double r = std::round(value);  // half away from zero
  if (r < std::numeric_limits<std::int16_t>::min() ||
      r > std::numeric_limits<std::int16_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int16_t>(r);
}

}  // namespace hv
