// The TESTCELL formulas against the worked figures of the screens and against hand-worked cases.
// Figures are compared at the decimals their screens show them with.
#include "calc.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace testcell {
namespace {

// As shown with `decimals` places: within half a unit of the last place.
void ExpectShown(float value, double shown, int decimals) {
  EXPECT_NEAR(value, shown, 0.5 * std::pow(10.0, -decimals)) << "value " << value;
}

TEST(ObservedHorsepowerTest, WorkedFigures) {
  ExpectShown(ObservedHorsepower(100, 1, 5252), 100.00, 2);
  ExpectShown(ObservedHorsepower(250, 1.5f, 6000), 428.41, 2);
  ExpectShown(ObservedHorsepower(1, 250, 5000), 238.00, 2);  // the corrected-horsepower screen's
  EXPECT_EQ(ObservedHorsepower(0, 1, 5252), 0.0f);
  ExpectShown(ObservedHorsepower(-250, 1, 5252), -250.00, 2);
}

TEST(DisplacementAndBmepTest, WorkedFigures) {
  const float cid = Displacement(4, 3.48f, 8);
  ExpectShown(cid, 349.85, 2);
  ExpectShown(BrakeMeanEffectivePressure(4, 400, 1, cid).value(), 172.42, 2);
  ExpectShown(BrakeMeanEffectivePressure(2, 400, 1, cid).value(), 86.21, 2);
  // The factor multiplies: 0.95 of the four-cycle figure.
  ExpectShown(BrakeMeanEffectivePressure(4, 400, 0.95f, cid).value(), 163.80, 2);
  ExpectShown(Displacement(3.25f, 3.0f, 1), 24.89, 2);
}

TEST(DisplacementAndBmepTest, NoValueWithoutAFormula) {
  const float cid = Displacement(4, 3.48f, 8);
  for (float type : {0.0f, 1.0f, 3.0f, 2.5f, -4.0f, 6.0f}) {
    EXPECT_FALSE(BrakeMeanEffectivePressure(type, 400, 1, cid).has_value()) << type;
  }
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(BrakeMeanEffectivePressure(4, 400, 1, 0.0f).has_value());
  EXPECT_FALSE(BrakeMeanEffectivePressure(4, 400, 1, inf).has_value());
  EXPECT_FALSE(BrakeMeanEffectivePressure(4, 3e38f, 3e38f, 1).has_value());  // beyond single range
  // A displacement too small to keep is 0, not a division by zero.
  EXPECT_EQ(Displacement(1e-30f, 1e-30f, 1), 0.0f);
  EXPECT_TRUE(std::isinf(Displacement(3e38f, 3e38f, 8)));
}

TEST(DryAirPressureTest, WorkedFigures) {
  const DryAir a = DryAirPressure(29.92f, 80, 70);
  EXPECT_EQ(a.x, -9.0f);
  ExpectShown(a.sw, 0.7466, 4);
  ExpectShown(a.vp, 0.6395, 4);
  ExpectShown(a.pd, 29.28, 2);

  ExpectShown(DryAirPressure(29.92f, 60, 50).pd, 29.64, 2);

  const DryAir saturated = DryAirPressure(29.92f, 79, 79);
  EXPECT_EQ(saturated.x, 0.0f);
  ExpectShown(saturated.sw, 1.0000, 4);
  ExpectShown(saturated.pd, 28.92, 2);
}

TEST(DryAirPressureTest, OwnCases) {
  // Hot and humid: a wet bulb above 79 gives a saturation pressure above 1 in. Hg.
  const DryAir hot = DryAirPressure(28.5f, 95, 85);
  EXPECT_EQ(hot.x, 6.0f);
  ExpectShown(hot.sw, std::pow(1.033, 6.0), 4);  // the squared term is negligible here
  // Dry and wet bulb equal: the vapour pressure is the saturation pressure itself.
  const DryAir equal = DryAirPressure(30.0f, 50, 50);
  EXPECT_EQ(equal.vp, equal.sw);
  EXPECT_FLOAT_EQ(equal.pd, 30.0f - equal.sw);
  // The barometer enters only through the psychrometer term: a wider spread, less vapour.
  EXPECT_LT(DryAirPressure(29.92f, 90, 70).vp, DryAirPressure(29.92f, 80, 70).vp);
}

TEST(AirCorrectionFactorTest, StandardDryAirCorrection) {
  // 29.92 / 29.2805 × √(540 / 520)
  const DryAir a = DryAirPressure(29.92f, 80, 70);
  const Factor f = AirCorrectionFactor(29.92f, 60, 80, a.pd);
  ASSERT_TRUE(f.has_value());
  ExpectShown(*f, 1.0413, 4);
  // Observed air at the standard temperature and a dry-air pressure of the standard: exactly 1.
  EXPECT_EQ(AirCorrectionFactor(29.92f, 60, 60, 29.92f).value_or(0), 1.0f);
  // Lower pressure and hotter air both raise the factor.
  ExpectShown(AirCorrectionFactor(29.92f, 60, 100, DryAirPressure(25, 100, 70).pd).value_or(0),
              1.2662, 4);
  ExpectShown(AirCorrectionFactor(29.92f, 60, 40, DryAirPressure(30.5f, 40, 35).pd).value_or(0),
              0.9678, 4);
  // The standards enter as the numerator and the denominator of their ratios.
  ExpectShown(AirCorrectionFactor(29.92f * 2, 60, 60, 29.92f).value_or(0), 2.0, 4);
  ExpectShown(AirCorrectionFactor(29.92f, 60 + 520 * 3, 60, 29.92f).value_or(0), 0.5, 4);
}

TEST(AirCorrectionFactorTest, CannotBeFormed) {
  EXPECT_EQ(AirCorrectionFactor(29.92f, 60, 80, 0.0f).why(), NoFactor::kDryAirNotPositive);
  EXPECT_EQ(AirCorrectionFactor(29.92f, 60, 80, -0.5f).why(), NoFactor::kDryAirNotPositive);
  // An observed barometer of 0 leaves a negative dry-air pressure.
  EXPECT_EQ(AirCorrectionFactor(29.92f, 60, 80, DryAirPressure(0, 80, 70).pd).why(),
            NoFactor::kDryAirNotPositive);
  EXPECT_EQ(AirCorrectionFactor(29.92f, 60, -460, 29).why(), NoFactor::kTemperatureTooLow);
  EXPECT_EQ(AirCorrectionFactor(29.92f, -460, 60, 29).why(), NoFactor::kTemperatureTooLow);
  EXPECT_EQ(AirCorrectionFactor(29.92f, -500, 60, 29).why(), NoFactor::kTemperatureTooLow);
  EXPECT_TRUE(AirCorrectionFactor(29.92f, -459.5f, -459.5f, 29.92f).has_value());
  // A wet bulb so high that the saturation pressure has no finite value.
  const DryAir extreme = DryAirPressure(29.92f, 80, 30000);
  EXPECT_FALSE(std::isfinite(extreme.pd));
  EXPECT_EQ(AirCorrectionFactor(29.92f, 60, 80, extreme.pd).why(), NoFactor::kOutOfRange);
  // Beyond a wet bulb of about 8e8 the base of the power falls below -1.
  EXPECT_EQ(AirCorrectionFactor(29.92f, 60, 80, DryAirPressure(29.92f, 80, 1e9f).pd).why(),
            NoFactor::kOutOfRange);
  // A ratio beyond the single range.
  EXPECT_EQ(AirCorrectionFactor(3e38f, 60, 80, 1e-3f).why(), NoFactor::kOutOfRange);
  EXPECT_EQ(AirCorrectionFactor(0, -459.99f, 3e38f, 29.92f).why(), NoFactor::kOutOfRange);
}

TEST(WarningTest, TenPercentInSinglePrecision) {
  EXPECT_FALSE(NeedsWarning(1.1f));  // 1.10000002 as stored: not above the single 1.1
  EXPECT_FALSE(NeedsWarning(0.9f));  // 0.89999998 as stored
  EXPECT_FALSE(NeedsWarning(1.0f));
  EXPECT_TRUE(NeedsWarning(std::nextafter(1.1f, 2.0f)));
  EXPECT_TRUE(NeedsWarning(std::nextafter(0.9f, 0.0f)));
  EXPECT_TRUE(NeedsWarning(1.2662f));
  EXPECT_TRUE(NeedsWarning(0.0f));
  EXPECT_TRUE(NeedsWarning(-1.0f));
  // A factor of exactly 1.1 as the screens form it: PS 1.1 over a dry-air pressure of 1.
  EXPECT_EQ(AirCorrectionFactor(1.1f, 79, 79, DryAirPressure(2, 79, 79).pd).value_or(0), 1.1f);
}

TEST(CorrectedFiguresTest, CorrectedHorsepowerAndTorque) {
  const float cf = 1.05f;
  const float obhp = ObservedHorsepower(1, 250, 5000);
  ExpectShown(CorrectedHorsepower(obhp, cf), 249.90, 2);
  ExpectShown(CorrectedTorque(1, 250, cf), 262.50, 2);
  ExpectShown(CorrectedTorque(1.5f, 250, 1), 375.00, 2);
  EXPECT_TRUE(std::isinf(CorrectedTorque(3e38f, 3e38f, 1)));
}

TEST(ToSingleTest, RangeEdges) {
  EXPECT_EQ(hv::StoreSingle(FLT_MAX), FLT_MAX);
  EXPECT_EQ(hv::StoreSingle(-static_cast<double>(FLT_MAX)), -FLT_MAX);
  EXPECT_EQ(hv::StoreSingle(1e39), std::numeric_limits<float>::infinity());
  EXPECT_EQ(hv::StoreSingle(-1e39), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(hv::StoreSingle(0.1), 0.1f);
  EXPECT_TRUE(std::isnan(hv::StoreSingle(std::nan(""))));
}

}  // namespace
}  // namespace testcell
