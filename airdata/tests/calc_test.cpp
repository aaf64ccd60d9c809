// Worked figures of the atmospheric utilities, checked as the screens show them (through the same
// pictures), plus the inputs for which no figure can be formed.
#include "calc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "console/number_format.h"

namespace airdata {
namespace {

std::string Pic(const char* picture, double value) {
  const double values[] = {value};
  return hv::FormatPicture(picture, values);
}

TEST(PressureAtAltitude, MatchesTheWorkedFigures) {
  EXPECT_EQ(Pic("##.##", PressureAtAltitude(kStandardPressure, 1000)), "28.83");
  // 24.87 with a double 0.999963: the single constant decides this figure.
  EXPECT_EQ(Pic("##.##", PressureAtAltitude(kStandardPressure, 5000)), "24.86");
  EXPECT_EQ(Pic("##.##", PressureAtAltitude(30.0f, 10000)), "20.72");
  // Far up the pressure goes to 0 rather than to something that is not a number.
  EXPECT_EQ(PressureAtAltitude(kStandardPressure, 1e30f), 0.0f);
}

struct IcaoCase {
  float alt;
  const char* pressure;
  const char* celsius;
  const char* fahrenheit;
  int knots;
  int mph;
};

TEST(IcaoStandardAtmosphere, SeaLevelTropopauseAndAbove) {
  const std::vector<IcaoCase> cases = {
      {0, "29.92", " 15", " 59", 662, 762},
      {37000, " 7.61", "-59", "-74", 570, 656},  // still the lapse formula
      {37001, " 7.61", "-56", "-69", 575, 662},
      {40000, " 6.81", "-56", "-69", 575, 662},  // -68.8 F; 575 x 1.1508 = 661.71
      {10000, "20.66", " -5", " 23", 637, 733},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alt);
    const auto s = IcaoStandardAtmosphere(c.alt);
    EXPECT_EQ(Pic("##.##", s.pressure), c.pressure);
    EXPECT_EQ(Pic("###", s.celsius), c.celsius);
    EXPECT_EQ(Pic("###", s.fahrenheit), c.fahrenheit);
    EXPECT_EQ(s.knots, c.knots);
    EXPECT_EQ(s.mph, c.mph);
  }
  EXPECT_NEAR(IcaoStandardAtmosphere(40000).fahrenheit, -68.8f, 1e-4f);
}

TEST(SaturationVaporPressure, From32To120F) {
  const std::vector<std::pair<float, const char*>> cases = {
      {32, "0.195"}, {60, "0.530"}, {70, "0.744"}, {79, "1.000"}, {80, "1.033"}, {100, "1.936"},
  };
  for (const auto& [t, shown] : cases) {
    SCOPED_TRACE(t);
    const auto svp = SaturationVaporPressure(t);
    ASSERT_TRUE(svp.has_value());
    EXPECT_EQ(Pic("#.###", *svp), shown);
  }
  EXPECT_EQ(Pic("#.##", *SaturationVaporPressure(120)), "3.49");
  // This program's own curve (the dynamometer utilities use another one).
  EXPECT_NEAR(*SaturationVaporPressure(70), 0.7437f, 0.00005f);
  // Rises steadily through the range.
  float last = 0;
  for (float t = 32; t <= 120; t += 1) {
    const float v = *SaturationVaporPressure(t);
    EXPECT_GT(v, last) << t;
    last = v;
  }
}

TEST(SaturationVaporPressure, NoValueWhereThePowerHasNoBase) {
  EXPECT_FALSE(SaturationVaporPressure(25000).has_value());  // base below 0
  EXPECT_FALSE(SaturationVaporPressure(3e38f).has_value());
  EXPECT_FALSE(SaturationVaporPressure(NAN).has_value());
  // Below freezing and far below it the curve only goes towards 0.
  ASSERT_TRUE(SaturationVaporPressure(-400).has_value());
  EXPECT_GT(*SaturationVaporPressure(-400), 0.0f);
}

TEST(TemperatureAccepted, AboveAbsoluteZeroAndWithAVapourPressure) {
  EXPECT_FALSE(TemperatureAccepted(-460));
  EXPECT_FALSE(TemperatureAccepted(-1000));
  EXPECT_TRUE(TemperatureAccepted(-459.9f));
  EXPECT_TRUE(TemperatureAccepted(0));
  EXPECT_TRUE(TemperatureAccepted(79));
  EXPECT_TRUE(TemperatureAccepted(1000));
  EXPECT_FALSE(TemperatureAccepted(5000));  // the vapour pressure is 0 in single precision
  EXPECT_FALSE(TemperatureAccepted(25000));
  EXPECT_FALSE(TemperatureAccepted(INFINITY));
}

struct RelAltCase {
  float p0, t0, pb, t, rh;
  const char* shown;
};

TEST(RelativeAltitude, FromABarometricPressure) {
  const std::vector<RelAltCase> cases = {
      {29.92f, 60, 29.92f, 60, 0, "     0"},
      {29.92f, 60, 25, 60, 0, "  4853"},
      {29.92f, 60, 28.5f, 85, 50, "  1260"},
      {29.92f, 60, 29.92f, 100, 0, " -1001"},  // warmer air, same pressure: lower
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pb);
    const auto r = RelativeAltitude(c.p0, c.t0, c.pb, c.t, c.rh);
    ASSERT_TRUE(r.altr.has_value());
    EXPECT_EQ(Pic("######", *r.altr), c.shown);
  }
}

TEST(RelativeAltitude, FromAnAltitude) {
  struct Case {
    float alt, t, rh;
    const char* shown;
  };
  const std::vector<Case> cases = {
      {5000, 60, 0, "  5000"},
      {5000, 90, 0, "  4242"},
      {0, 85, 50, "   -81"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alt);
    const float pb = PressureAtAltitude(kStandardPressure, c.alt);
    const auto r = RelativeAltitude(kStandardPressure, kStandardTemperature, pb, c.t, c.rh);
    ASSERT_TRUE(r.altr.has_value());
    EXPECT_EQ(Pic("######", *r.altr), c.shown);
  }
}

TEST(RelativeAltitude, NoLogarithmWhenTheVapourTakesAllThePressure) {
  // At 100 F the saturation pressure is 1.936 in. Hg: 100 % leaves nothing of a 1.5 in. barometer.
  auto r = RelativeAltitude(kStandardPressure, 60, 1.5f, 100, 100);
  EXPECT_EQ(r.altr.why(), NoAltitude::kNoDryAir);
  // Exactly all of it.
  const float svp = *SaturationVaporPressure(100);
  r = RelativeAltitude(kStandardPressure, 60, svp, 100, 100);
  EXPECT_EQ(r.altr.why(), NoAltitude::kNoDryAir);
  // A humidity far above 100 % does the same at an ordinary barometer.
  r = RelativeAltitude(kStandardPressure, 60, 29.92f, 80, 5000);
  EXPECT_EQ(r.altr.why(), NoAltitude::kNoDryAir);
  // Figures beyond single precision.
  r = RelativeAltitude(kStandardPressure, 60, 3e38f, 1000, 0);
  EXPECT_EQ(r.altr.why(), NoAltitude::kOutOfRange);
}

TEST(Moisture, VapourPressureAndDryBarometer) {
  EXPECT_EQ(Pic("#.##", *SaturationVaporPressure(70)), "0.74");
  EXPECT_EQ(Pic("#.##", *SaturationVaporPressure(80)), "1.03");
  const float vp = VaporPressureAtHumidity(80, 50);
  EXPECT_EQ(Pic("###.##", vp), "  0.52");
  EXPECT_EQ(Pic("##.##", kStandardPressure - vp), "29.40");
}

TEST(Moisture, WetAndDryBulb) {
  auto w = WetAndDryBulb(29.92f, 80, 70);
  EXPECT_NEAR(w.vp, 0.6365f, 0.00005f);
  EXPECT_EQ(Pic("##.##", 29.92f - w.vp), "29.28");
  EXPECT_EQ(Pic("###.#", RelativeHumidity(w.vp, w.sd)), " 61.6");

  w = WetAndDryBulb(29.00f, 90, 70);
  EXPECT_EQ(Pic("##.##", 29.00f - w.vp), "28.46");

  w = WetAndDryBulb(29.92f, 60, 50);
  EXPECT_EQ(Pic("###.#", RelativeHumidity(w.vp, w.sd)), " 50.1");

  w = WetAndDryBulb(29.92f, 75, 75);
  EXPECT_EQ(w.vp, w.sw);
  EXPECT_EQ(Pic("###.#", RelativeHumidity(w.vp, w.sd)), "100.0");
}

TEST(Single, ClampsToInfinityInsteadOfAnUndefinedConversion) {
  EXPECT_EQ(hv::StoreSingle(1e39), INFINITY);
  EXPECT_EQ(hv::StoreSingle(-1e39), -INFINITY);
  EXPECT_EQ(hv::StoreSingle(2.5), 2.5f);
}

}  // namespace
}  // namespace airdata
