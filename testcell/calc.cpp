#include "calc.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace testcell {

namespace {

// The smallest magnitude that no longer rounds to FLT_MAX: FLT_MAX plus half of its last place.
const double kSingleOverflow = static_cast<double>(FLT_MAX) + std::ldexp(1.0, 103);

bool Finite(float value) { return std::isfinite(value); }

}  // namespace

float ToSingle(double value) {
  if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
  if (std::fabs(value) >= kSingleOverflow) {
    const float inf = std::numeric_limits<float>::infinity();
    return value > 0 ? inf : -inf;
  }
  return static_cast<float>(value);
}

float ObservedHorsepower(float scale_reading, float arm_length, float engine_speed) {
  return ToSingle(static_cast<double>(scale_reading) * arm_length * engine_speed / 5252.0f);
}

float Displacement(float bore, float stroke, float cylinders) {
  return ToSingle(static_cast<double>(bore) * bore * 0.7854f * stroke * cylinders);
}

std::optional<float> BrakeMeanEffectivePressure(float engine_type, float torque, float factor,
                                                float cid) {
  float constant;
  if (engine_type == 4.0f) {
    constant = 150.8f;
  } else if (engine_type == 2.0f) {
    constant = 75.4f;
  } else {
    return std::nullopt;
  }
  if (cid == 0.0f || !Finite(cid)) return std::nullopt;
  const float bmep = ToSingle(static_cast<double>(constant) * torque * factor / cid);
  if (!Finite(bmep)) return std::nullopt;
  return bmep;
}

DryAir DryAirPressure(float pb, float td, float tw) {
  DryAir d;
  d.x = ToSingle(static_cast<double>(tw) - 79.0f);
  const double x = d.x;
  const double diff = static_cast<double>(0.000075f) * x - static_cast<double>(0.000025f) * x;
  const double denominator = x + 0.0000001f;
  if (denominator == 0.0) {
    // Cannot happen for a wet bulb stored in single precision (79 − 0.0000001 is not one), but a
    // division by zero must not decide the result.
    d.sw = std::numeric_limits<float>::quiet_NaN();
  } else {
    const double base = 1.033f - diff * diff / denominator;
    d.sw = ToSingle(std::pow(base, x));
  }
  const double subtrahend = (static_cast<double>(td) - tw) *
                            (1.0 - (static_cast<double>(tw) - 32.0f) / 1571.0f) * 0.000367f * pb;
  d.vp = ToSingle(d.sw - subtrahend);
  d.pd = ToSingle(static_cast<double>(pb) - d.vp);
  return d;
}

Factor AirCorrectionFactor(float ps, float ts, float td, float pd) {
  if (std::isnan(pd) || std::isinf(pd)) return {FactorStatus::kOutOfRange, 0};
  if (pd <= 0.0f) return {FactorStatus::kDryAirNotPositive, 0};
  if (td <= -460.0f || ts <= -460.0f) return {FactorStatus::kTemperatureTooLow, 0};
  const float pressure_ratio = ToSingle(static_cast<double>(ps) / pd);
  const float temperature_ratio =
      ToSingle((static_cast<double>(td) + 460.0f) / (static_cast<double>(ts) + 460.0f));
  const float root = ToSingle(std::sqrt(static_cast<double>(temperature_ratio)));
  const float cf = ToSingle(static_cast<double>(pressure_ratio) * root);
  if (!Finite(cf)) return {FactorStatus::kOutOfRange, 0};
  return {FactorStatus::kOk, cf};
}

bool NeedsWarning(float cf) { return cf > 1.1f || cf < 0.9f; }

float CorrectedHorsepower(float obhp, float cf) { return ToSingle(static_cast<double>(obhp) * cf); }

float CorrectedTorque(float arm_length, float scale_reading, float cf) {
  return ToSingle(static_cast<double>(arm_length) * scale_reading * cf);
}

}  // namespace testcell
