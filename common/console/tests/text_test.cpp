/*
 * Pins the edge cases of the blank trimmers, the yes/no letter, the narrowing of a double to
 * single precision, and the result type that holds either a value or the reason there is none.
 */
#include "console/text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "console/number_format.h"
#include "console/result.h"

namespace hv {
namespace {

TEST(YesNoAnswer, FirstLetterAfterBlanksInUpperCase) {
  EXPECT_EQ(YesNoAnswer("b"), "B");
  EXPECT_EQ(YesNoAnswer("  bx"), "B");
  EXPECT_EQ(YesNoAnswer("Menu"), "M");
  EXPECT_EQ(YesNoAnswer(""), "");
  EXPECT_EQ(YesNoAnswer("   "), "");
}

TEST(Trim, BlanksAtEitherEnd) {
  EXPECT_EQ(Trim("  35-5612  "), "35-5612");
  EXPECT_EQ(TrimLeft("  a b  "), "a b  ");
  EXPECT_EQ(TrimRight("  a b  "), "  a b");
  EXPECT_EQ(Trim("    "), "");
  EXPECT_EQ(TrimRight(""), "");
}

TEST(StoreSingle, NearestOrAnInfinityBeyondTheSingleRange) {
  EXPECT_EQ(StoreSingle(0.1), 0.1f);
  EXPECT_EQ(StoreSingle(FLT_MAX), FLT_MAX);
  EXPECT_EQ(StoreSingle(-static_cast<double>(FLT_MAX)), -FLT_MAX);
  // Just above the largest single still rounds to it; half a last place above does not.
  EXPECT_EQ(StoreSingle(static_cast<double>(FLT_MAX) + std::ldexp(1.0, 102)), FLT_MAX);
  // The last place of FLT_MAX is 2^104, so this sum lies exactly halfway to 2^128; the tie goes to
  // the even side, which is past the range.
  EXPECT_EQ(StoreSingle(static_cast<double>(FLT_MAX) + std::ldexp(1.0, 103)), INFINITY);
  EXPECT_EQ(StoreSingle(1e39), INFINITY);
  EXPECT_EQ(StoreSingle(-1e300), -INFINITY);
  EXPECT_TRUE(std::isnan(StoreSingle(std::nan(""))));
}

enum class Why { kA, kB };

TEST(Result, AValueOrItsReason) {
  const Result<float, Why> value = 2.5f;
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, 2.5f);
  EXPECT_EQ(value, 2.5f);
  EXPECT_FALSE(value.why().has_value());
  // Stores the second enumerator, so a reason lost and left at zero would read as kA and fail
  // below.
  const Result<float, Why> none = Why::kB;
  EXPECT_FALSE(none);
  EXPECT_EQ(none.why(), Why::kB);
  EXPECT_EQ(none.value_or(-1), -1);
  // An empty result equals no number, not even zero, so a missing figure cannot pass for 0.
  EXPECT_FALSE(none == 0.0f);
  const Result<std::int16_t> from_optional = RoundToInt16(1e9);
  EXPECT_FALSE(from_optional.has_value());
  const Result<int> plain = kNoResult;
  EXPECT_FALSE(plain.has_value());
}

}  // namespace
}  // namespace hv
