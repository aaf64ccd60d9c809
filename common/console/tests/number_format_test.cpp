#include "console/number_format.h"

#include <gtest/gtest.h>

#include <vector>

namespace hv {
namespace {

struct NumberCase {
  double value;
  const char* text;
};

TEST(FormatNumber, FreeForm) {
  const NumberCase cases[] = {
      {12.5, " 12.5 "},
      {0.5, " .5 "},
      {-3, "-3 "},
      {0, " 0 "},
      {-0.25, "-.25 "},
      {0.1f, " .1 "},
      {1234567, " 1234567 "},
      {11500000, " 11500000 "},
      {50000000, " 50000000 "},
      {123456789, " 1.234568E+08 "},
      {1e9, " 1E+09 "},
      {3.14159265f, " 3.141593 "},
      {0.0001234f, " .0001234 "},
      {0.00001234f, " 1.234E-05 "},
      {-1234.5f, "-1234.5 "},
      {2.0f / 3.0f, " .6666667 "},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatNumber(c.value), c.text) << c.value;
}

TEST(FormatNumber, NeverShowsNanOrInf) {
  for (double v :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity()}) {
    std::string s = FormatNumber(v);
    EXPECT_EQ(s.find("nan"), std::string::npos);
    EXPECT_EQ(s.find("inf"), std::string::npos);
    EXPECT_NE(s.find('*'), std::string::npos);
  }
}

struct PictureCase {
  const char* picture;
  std::vector<double> values;
  const char* text;
};

TEST(FormatPicture, Rules) {
  const PictureCase cases[] = {
      {"##.##", {3.14159}, " 3.14"},
      {"##.##", {0.5}, " 0.50"},  // "0" before the point where the field has a "#"
      {"#.###", {0.5}, "0.500"},
      {".###", {0.5}, ".500"},  // no "#" before the point: no "0"
      {"###", {2.5}, "  3"},    // half away from zero
      {"###", {-2.5}, " -3"},
      {"#.#", {0.25}, "0.3"},       // 0.25 is exact in binary: a true half
      {"#.##", {2.675}, "2.67"},    // 2.675 is 2.67499.. in binary
      {"##.#", {-1.5}, "-1.5"},     // the minus sign takes a position
      {"#.##", {-0.5}, "-.50"},     // no room for the "0" beside the sign
      {"##.#", {-12.5}, "%-12.5"},  // overflow: "%" and the number in full
      {"#.#", {9.96}, "%10.0"},     // overflow after rounding
      {".##", {1.5}, "%1.50"},
      {"###.", {7}, "  7."},
      {"#_-CYL. ", {8}, "8-CYL. "},  // "_" prints the next character unchanged
      {" #_-CYLINDER ENGINES", {8}, " 8-CYLINDER ENGINES"},
      {"###.## CID  ###.## to 1", {350.0, 10.5}, "350.00 CID   10.50 to 1"},
      {"###.## CID  ###.## to 1", {350.0}, "350.00 CID  "},  // stops at the next field
      {"###     ", {12}, " 12     "},
      {"A=##", {1, 2}, "A= 1A= 2"},  // more values than fields: the picture starts over
      {"no fields", {}, "no fields"},
      {"#####", {99999.5}, "%100000"},
      {"##", {0}, " 0"},
      {"##.##", {1e300}, "*****"},  // beyond single precision: no stored figure
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatPicture(c.picture, c.values), c.text) << c.picture;
  }
}

TEST(FormatPicture, FloatValuesRoundOnTheirBinaryValue) {
  // 999.99 stored as a float is 999.98999..; both neighbours show as 999.99.
  std::vector<double> v = {static_cast<double>(999.99f)};
  EXPECT_EQ(FormatPicture("###.##", v), "999.99");
  v = {static_cast<double>(0.125f)};
  EXPECT_EQ(FormatPicture("#.##", v), "0.13");
}

struct ParseCase {
  const char* text;
  double value;
  std::size_t length;
};

TEST(ParseLeadingNumber, NumberTheTextBeginsWith) {
  const ParseCase cases[] = {
      {"12.5", 12.5, 4},    {" 7", 7, 2},  {".9", 0.9, 2},        {"-3abc", -3, 2},
      {"abc", 0, 0},        {"", 0, 0},    {".", 0, 1},           {"1e3", 1000, 3},
      {"2.5E-1x", 0.25, 6}, {"1e", 1, 1},  {"+4", 4, 2},          {"1D2", 100, 3},
      {"- 5", 0, 0},        {"3-7", 3, 1}, {"1E0000005", 1e5, 9},
  };
  for (const auto& c : cases) {
    LeadingNumber n = ParseLeadingNumber(c.text);
    EXPECT_DOUBLE_EQ(n.value, c.value) << c.text;
    EXPECT_EQ(n.length, c.length) << c.text;
  }
}

TEST(RoundHalfAway, DecimalsOutsideTheirRangeAreClamped) {
  EXPECT_DOUBLE_EQ(RoundHalfAway(2.5, -1), 3);
  EXPECT_DOUBLE_EQ(RoundHalfAway(-1.25, 1), -1.3);
}

TEST(RoundToInt16, NearestHalfAwayAndRange) {
  EXPECT_EQ(RoundToInt16(2.5), 3);
  EXPECT_EQ(RoundToInt16(-2.5), -3);
  EXPECT_EQ(RoundToInt16(0.9), 1);
  EXPECT_EQ(RoundToInt16(32767.4), 32767);
  EXPECT_FALSE(RoundToInt16(32767.5).has_value());
  EXPECT_EQ(RoundToInt16(-32768), -32768);
  EXPECT_FALSE(RoundToInt16(1e30).has_value());
  EXPECT_FALSE(RoundToInt16(std::numeric_limits<double>::quiet_NaN()).has_value());
}

}  // namespace
}  // namespace hv
