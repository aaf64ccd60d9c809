#include "calc.h"

#include <cmath>
#include <limits>

#include "console/number_format.h"

namespace engcalc {

float ToSingle(double value) {
  constexpr double kMax = std::numeric_limits<float>::max();
  if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
  if (value > kMax) return std::numeric_limits<float>::infinity();
  if (value < -kMax) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

bool AllFinite(std::initializer_list<float> values) {
  for (float v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

namespace {

std::optional<std::int16_t> ToInt16(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  return hv::RoundToInt16(value);
}

std::optional<float> Finite(double value) {
  const float stored = ToSingle(value);
  if (!std::isfinite(stored)) return std::nullopt;
  return stored;
}

}  // namespace

float Displacement(std::int16_t cylinders, float bore, float stroke) {
  const double tenths =
      std::floor(static_cast<double>(cylinders) * bore * bore * 0.7854f * stroke * 10 + 0.5);
  return ToSingle(tenths / 10);
}

float AirFlow(float displacement, float rpm) {
  return ToSingle(std::floor(static_cast<double>(displacement) * rpm / 3456));
}

std::optional<float> ModifiedAirFlow(float air_flow, float modification) {
  if (modification == 1) return ToSingle(std::floor(static_cast<double>(air_flow) * 0.75f));
  if (modification == 2) return ToSingle(std::floor(static_cast<double>(air_flow) * 0.85f));
  if (modification == 3) return air_flow;
  return std::nullopt;
}

namespace {

// The differences and the rate (0 for equal heights, which have no rate).
SpringRate SpringRateSteps(float seat_load, float seat_height, float open_load, float open_height) {
  SpringRate s;
  s.load_difference = ToSingle(static_cast<double>(open_load) - seat_load);
  s.height_difference = ToSingle(static_cast<double>(seat_height) - open_height);
  if (s.height_difference == 0) return s;
  s.rate = ToSingle(
      std::floor(static_cast<double>(s.load_difference) * 100 / s.height_difference + 0.5) / 100);
  return s;
}

}  // namespace

std::optional<SpringRate> ComputeSpringRate(float seat_load, float seat_height, float open_load,
                                            float open_height) {
  SpringRate s = SpringRateSteps(seat_load, seat_height, open_load, open_height);
  if (s.height_difference == 0) return std::nullopt;
  if (s.rate == 0 || !std::isfinite(s.rate)) return std::nullopt;
  s.free_height = ToSingle(
      std::floor((static_cast<double>(seat_load) / s.rate + seat_height) * 100 + 0.5) / 100);
  if (!AllFinite({s.load_difference, s.free_height})) return std::nullopt;
  return s;
}

bool RateRoundsToZero(float seat_load, float seat_height, float open_load, float open_height) {
  const SpringRate s = SpringRateSteps(seat_load, seat_height, open_load, open_height);
  return s.height_difference != 0 && s.rate == 0;
}

float LoadHeight(float free_height, std::int16_t desired_load, float rate) {
  return ToSingle(
      std::floor((static_cast<double>(free_height) - desired_load / static_cast<double>(rate)) *
                     100 +
                 0.5) /
      100);
}

bool SpringIsSolid(float solid_height, float load_height) {
  const float limit = solid_height + 0.06f;
  return !(limit < load_height);
}

std::optional<InstalledLoad> ComputeInstalledLoad(float free_height, float load_height, float lift,
                                                  float rate) {
  const double compressed = static_cast<double>(load_height) + lift;
  const auto load = ToInt16(std::floor((static_cast<double>(free_height) - compressed) * rate));
  if (!load) return std::nullopt;
  InstalledLoad result;
  result.load = *load;
  result.height = ToSingle(std::floor(compressed * 100 + 0.5) / 100);
  if (!std::isfinite(result.height)) return std::nullopt;
  return result;
}

std::optional<std::int16_t> SpeedFor(float rpm, float axle, float circumference) {
  const double per_circumference = static_cast<double>(axle) * 1056;
  if (per_circumference == 0) return std::nullopt;
  return ToInt16(rpm / per_circumference * circumference);
}

std::optional<float> RpmFor(std::int16_t speed, float axle, float circumference) {
  if (circumference == 0) return std::nullopt;
  return Finite(hv::RoundHalfAway(static_cast<double>(speed) * 1056 * axle / circumference, 0));
}

std::optional<float> AxleRatioFor(std::int16_t speed, float rpm, float circumference) {
  if (speed == 0) return std::nullopt;
  const auto hundredths = ToInt16(rpm / (static_cast<double>(speed) * 1056) * circumference * 100);
  if (!hundredths) return std::nullopt;
  return ToSingle(*hundredths * static_cast<double>(0.01f));
}

std::optional<float> CircumferenceFor(std::int16_t speed, float axle, float rpm) {
  if (rpm == 0) return std::nullopt;
  return Finite(static_cast<double>(speed) * 1056 * axle / rpm);
}

float CircumferenceFromDiameter(float diameter) {
  return ToSingle(static_cast<double>(diameter) * 3.1416f);
}

float DiameterFromCircumference(float circumference) {
  const double hundredths =
      hv::RoundHalfAway(static_cast<double>(circumference) * 100 / 3.14159f, 0);
  return ToSingle(hundredths * 0.01f);
}

std::optional<float> IntakeStackLength(float rpm) {
  if (rpm == 0) return std::nullopt;
  return Finite(93500 / static_cast<double>(rpm));
}

std::optional<ExhaustHeader> ComputeExhaustHeader(float rpm, float bore, float stroke) {
  if (rpm == 0) return std::nullopt;
  ExhaustHeader h;
  h.stack_length = ToSingle(204000 / static_cast<double>(rpm));
  h.cylinder_volume = ToSingle(static_cast<double>(bore) * bore * 0.7853975f * stroke);
  h.tube_area = ToSingle(static_cast<double>(h.cylinder_volume) * rpm / 88200);
  if (!(h.tube_area >= 0)) return std::nullopt;
  h.tube_diameter = ToSingle(std::sqrt(h.tube_area / static_cast<double>(0.7853975f)));
  if (!AllFinite({h.stack_length, h.cylinder_volume, h.tube_area, h.tube_diameter})) {
    return std::nullopt;
  }
  return h;
}

std::optional<float> DragRaceHorsepower(float weight, float trap_speed) {
  if (trap_speed < 0) return std::nullopt;
  return Finite(std::floor(
      std::pow(static_cast<double>(trap_speed) / 225, static_cast<double>(3.1447f)) * weight));
}

std::optional<std::int16_t> MarineTorque(std::int16_t power, std::int16_t power_rpm) {
  if (power_rpm == 0) return std::nullopt;
  return ToInt16(static_cast<double>(power) / power_rpm * 5252);
}

MarineRule ComputeMarineRule(std::int16_t power_rpm, std::int16_t torque) {
  MarineRule m;
  m.rpm_60 = ToSingle(power_rpm * static_cast<double>(0.6f));
  m.required_torque = ToSingle(torque * static_cast<double>(1.1f));
  return m;
}

bool TurnDiameterUsable(float turn_diameter) {
  const float outer_radius = ToSingle(6 * static_cast<double>(turn_diameter));
  return outer_radius != 0 && std::isfinite(outer_radius) && std::isfinite(1 / outer_radius);
}

std::optional<TireStagger> ComputeTireStagger(float turn_diameter, float tread,
                                              float right_circumference) {
  if (!TurnDiameterUsable(turn_diameter)) return std::nullopt;
  TireStagger t;
  t.outer_radius = ToSingle(6 * static_cast<double>(turn_diameter));
  t.ratio = ToSingle(static_cast<double>(right_circumference) / t.outer_radius);
  t.inner_radius = ToSingle(static_cast<double>(t.outer_radius) - tread);
  t.left_circumference = ToSingle(static_cast<double>(t.inner_radius) * t.ratio);
  t.stagger = ToSingle(static_cast<double>(right_circumference) - t.left_circumference);
  if (!AllFinite({t.ratio, t.inner_radius, t.left_circumference, t.stagger})) return std::nullopt;
  return t;
}

float PistonVelocity(float rpm, float stroke) {
  return ToSingle(static_cast<double>(rpm) * stroke / 6.28318f);
}

bool VelocityTooHigh(float velocity) { return velocity > kMaxPistonVelocity; }

std::optional<float> PistonAcceleration(float rpm, float stroke, float rod_length) {
  if (stroke == 0) return std::nullopt;
  const double rpm_squared = static_cast<double>(rpm) * rpm;
  return Finite(rpm_squared * (0.5f * static_cast<double>(rod_length) / stroke + 1) * stroke /
                2189);
}

float DisplacementAirFlow(float displacement, float rpm) {
  return ToSingle(static_cast<double>(displacement) * rpm / 3456);
}

std::optional<float> ApplicationFactor(float option) {
  if (option == 1) return 0.85f;
  if (option == 2) return 0.93f;
  if (option == 3) return 1.0f;
  if (option == 4) return 1.05f;
  return std::nullopt;
}

bool BoostInRange(float boost) { return boost >= 3 && boost <= 20; }

float PressureRatio(float boost) { return ToSingle(boost / static_cast<double>(14.7f) + 1); }

std::optional<Compressor> ComputeCompressor(float factor, float air_flow, float pressure_ratio,
                                            float efficiency) {
  Compressor c;
  c.charge_temperature =
      ToSingle((static_cast<double>(pressure_ratio) * 90 + 30) * efficiency / 100 + 460);
  if (!(c.charge_temperature > 0) || !std::isfinite(c.charge_temperature)) return std::nullopt;
  c.flow = ToSingle(static_cast<double>(factor) * air_flow * pressure_ratio * 540 /
                    c.charge_temperature);
  c.mass_flow = ToSingle(static_cast<double>(c.flow) * 0.06800001f);
  if (!AllFinite({c.flow, c.mass_flow})) return std::nullopt;
  return c;
}

std::optional<SweptGeometry> ComputeSweptGeometry(float stroke, float rod_length) {
  if (stroke == 0) return std::nullopt;
  SweptGeometry g;
  g.ratio = ToSingle(static_cast<double>(rod_length) / stroke);
  g.offset = ToSingle(0.5f + static_cast<double>(g.ratio));
  return g;
}

bool RatioInRange(float ratio) { return ratio >= 1.2f && ratio <= 4; }

float SweptPercent(const SweptGeometry& geometry, float angle) {
  const float radians = ToSingle(static_cast<double>(angle) * 3.1416f / 180);
  const double sine = std::sin(static_cast<double>(radians));
  const double ratio = geometry.ratio;
  const float position = ToSingle(geometry.offset - std::cos(static_cast<double>(radians)) * 0.5f -
                                  std::sqrt(ratio * ratio - sine * sine * 0.25f));
  return ToSingle(static_cast<double>(position) * 100);
}

float AngleLabel(float angle) { return angle <= 90 ? angle : 180 - angle; }

}  // namespace engcalc
