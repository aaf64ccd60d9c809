// Piston position and speed at the valve events, checked through the table's pictures.
#include "calc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "console/number_format.h"

namespace pistpos {
namespace {

// The span only points into the initializer list, which lives until the calling expression ends,
// long enough for the formatter to return its own string.
std::string Pic(std::string_view picture, std::initializer_list<double> values) {
  return hv::FormatPicture(picture, std::span<const double>(values.begin(), values.size()));
}

TEST(TimingTable, TheWorkedCamshaft) {
  const Engine e = MakeEngine(3.48f, 6000, 5.7f);
  EXPECT_EQ(Pic("#.##", {5.7 / 3.48}), "1.64");
  // Both centrelines come out at 105 here: (30 + 60) / 2 + 90 - 30 and (70 + 40) / 2 + 90 - 40.
  const auto rows = TimingRows({30, 60, 70, 40});
  struct Expected {
    const char* label;
    const char* value;
    const char* inches;
    const char* percent;
    const char* speed;
  };
  // Leading blanks are part of the expected text, because a picture keeps its width: 30 in ####.##
  // is "  30.00".
  const Expected expected[6] = {
      {"Intake  opens  BTC:", "  30.00", " 0.2999", " 8.6", "57.74"},
      {"Intake  C-L    ATC:", " 105.00", " 2.4438", "70.2", "80.73"},
      {"Intake  closes ABC:", "  60.00", " 2.8128", "80.8", "66.41"},
      {"Exhaust opens  BBC:", "  70.00", " 2.5747", "74.0", "76.28"},
      {"Exhaust C-L    BTC:", " 105.00", " 2.4438", "70.2", "80.73"},
      {"Exhaust closes ATC:", "  40.00", " 0.5179", "14.9", "72.53"},
  };
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Pic(rows[i].label, {rows[i].value}),
              std::string(expected[i].label) + expected[i].value);
    // The angle, not the shown value: the intake closing shows 60 but is computed at 180 - 60 =
    // 120.
    const auto p = PistonAt(e, rows[i].angle);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(Pic("##.####", {p->position}), expected[i].inches);
    EXPECT_EQ(Pic("##.#", {static_cast<float>(p->position * 100 / e.stroke)}), expected[i].percent);
    EXPECT_EQ(Pic("##.##", {p->velocity}), expected[i].speed);
  }
}

TEST(TimingTable, AnglesOfTheSixRows) {
  // Unlike the worked camshaft, these events give two different centrelines, so rows that swapped
  // them would be noticed.
  const auto rows = TimingRows({12, 48, 52, 8});
  // Centrelines: (12 + 48) / 2 + 90 - 12 = 108 ATC, (52 + 8) / 2 + 90 - 8 = 112 BTC.
  const float angles[6] = {12, -108, 132, -128, 112, -8};
  const float values[6] = {12, 108, 48, 52, 112, 8};
  for (int i = 0; i < 6; ++i) {
    EXPECT_FLOAT_EQ(rows[i].angle, angles[i]) << i;
    EXPECT_FLOAT_EQ(rows[i].value, values[i]) << i;
  }
}

TEST(PistonAt, DeadCentresAndSymmetry) {
  const Engine e = MakeEngine(3.48f, 6000, 5.7f);
  const auto tdc = PistonAt(e, 0);
  ASSERT_TRUE(tdc);
  // Exact zero is fair: the cosine of 0 is 1, which makes the radicand and its root exactly 1, and
  // both terms of the position vanish.
  EXPECT_EQ(tdc->position, 0.0f);
  EXPECT_EQ(tdc->velocity, 0.0f);
  const auto bdc = PistonAt(e, 180);
  ASSERT_TRUE(bdc);
  // A tolerance is needed here, since 180 times the rounded kDegreeFactor falls slightly short of
  // pi.
  EXPECT_NEAR(bdc->position, 3.48f, 1e-5f);  // the whole stroke
  EXPECT_NEAR(bdc->velocity, 0.0f, 1e-3f);
  // The sign of the angle does not matter, and the speed is never negative.
  for (float a : {15.0f, 75.0f, 110.0f, 170.0f}) {
    const auto plus = PistonAt(e, a), minus = PistonAt(e, -a);
    ASSERT_TRUE(plus && minus);
    EXPECT_FLOAT_EQ(plus->position, minus->position) << a;
    EXPECT_FLOAT_EQ(plus->velocity, minus->velocity) << a;
    EXPECT_GT(minus->velocity, 0.0f) << a;
  }
}

TEST(RodFits, LongerThanHalfTheStroke) {
  EXPECT_TRUE(RodFits(3.48f, 5.7f));
  EXPECT_TRUE(RodFits(3.48f, 1.75f));
  // Halving a float changes only its exponent, so 3.48f / 2 equals 1.74f exactly and the strict
  // comparison refuses it.
  EXPECT_FALSE(RodFits(3.48f, 1.74f));  // rod as long as the crank radius
  EXPECT_FALSE(RodFits(3.48f, 1.0f));
  // Where the rod is too short the square root of the position formula has no value near 90
  // degrees.
  EXPECT_FALSE(PistonAt(MakeEngine(3.48f, 6000, 1.0f), 90).has_value());
}

TEST(PistonAt, FiguresBeyondSinglePrecisionGiveNoResult) {
  // The rod fits (1e31 against 1.5e30) and the position stays in range; it is the speed, around
  // 4e66, that no float can hold.
  const Engine e = MakeEngine(3e30f, 3e38f, 1e31f);
  EXPECT_FALSE(PistonAt(e, 90).has_value());
}

}  // namespace
}  // namespace pistpos
