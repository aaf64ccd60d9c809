#include "calc.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace testcell {

namespace {

bool Finite(float value) { return std::isfinite(value); }

}  // namespace

float ObservedHorsepower(float scale_reading, float arm_length, float engine_speed) {
  return hv::StoreSingle(static_cast<double>(scale_reading) * arm_length * engine_speed / 5252.0f);
}

float Displacement(float bore, float stroke, float cylinders) {
  return hv::StoreSingle(static_cast<double>(bore) * bore * 0.7854f * stroke * cylinders);
}

hv::Result<float> BrakeMeanEffectivePressure(float engine_type, float torque, float factor,
                                             float cid) {
  float constant;
  if (engine_type == 4.0f) {
    constant = 150.8f;
  } else if (engine_type == 2.0f) {
    constant = 75.4f;
  } else {
    return hv::kNoResult;
  }
  if (cid == 0.0f || !Finite(cid)) return hv::kNoResult;
  const float bmep = hv::StoreSingle(static_cast<double>(constant) * torque * factor / cid);
  if (!Finite(bmep)) return hv::kNoResult;
  return bmep;
}

DryAir DryAirPressure(float pb, float td, float tw) {
  DryAir d;
  d.x = hv::StoreSingle(static_cast<double>(tw) - 79.0f);
  const double x = d.x;
  const double diff = static_cast<double>(0.000075f) * x - static_cast<double>(0.000025f) * x;
  const double denominator = x + 0.0000001f;
  if (denominator == 0.0) {
    // Cannot happen for a wet bulb stored in single precision (79 − 0.0000001 is not one), but a
    // division by zero must not decide the result.
    d.sw = std::numeric_limits<float>::quiet_NaN();
  } else {
    const double base = 1.033f - diff * diff / denominator;
    d.sw = hv::StoreSingle(std::pow(base, x));
  }
  const double subtrahend = (static_cast<double>(td) - tw) *
                            (1.0 - (static_cast<double>(tw) - 32.0f) / 1571.0f) * 0.000367f * pb;
  d.vp = hv::StoreSingle(d.sw - subtrahend);
  d.pd = hv::StoreSingle(static_cast<double>(pb) - d.vp);
  return d;
}

Factor AirCorrectionFactor(float ps, float ts, float td, float pd) {
  if (std::isnan(pd) || std::isinf(pd)) return NoFactor::kOutOfRange;
  if (pd <= 0.0f) return NoFactor::kDryAirNotPositive;
  if (td <= -460.0f || ts <= -460.0f) return NoFactor::kTemperatureTooLow;
  const float pressure_ratio = hv::StoreSingle(static_cast<double>(ps) / pd);
  const float temperature_ratio =
      hv::StoreSingle((static_cast<double>(td) + 460.0f) / (static_cast<double>(ts) + 460.0f));
  const float root = hv::StoreSingle(std::sqrt(static_cast<double>(temperature_ratio)));
  const float cf = hv::StoreSingle(static_cast<double>(pressure_ratio) * root);
  if (!Finite(cf)) return NoFactor::kOutOfRange;
  return cf;
}

bool NeedsWarning(float cf) { return cf > 1.1f || cf < 0.9f; }

float CorrectedHorsepower(float obhp, float cf) {
  return hv::StoreSingle(static_cast<double>(obhp) * cf);
}

float CorrectedTorque(float arm_length, float scale_reading, float cf) {
  return hv::StoreSingle(static_cast<double>(arm_length) * scale_reading * cf);
}

}  // namespace testcell
