// The dynamometer formulas of TESTCELL: observed horsepower, displacement and brake mean effective
// pressure, the dry-air pressure of the observed air, the air correction factor and the corrected
// figures. Pure functions without a screen. Every named value is stored in single precision after
// its step, in the order the program has always used; arithmetic inside a step may be double, and
// every constant is a single-precision value.
//
// Results that do not fit in single precision come back as infinities (never as an undefined
// conversion), so that a screen can tell "no result" from a number; the functions that can have no
// value at all say so in their result type.
#pragma once

#include "console/number_format.h"
#include "console/result.h"

namespace testcell {

// Observed brake horsepower: scale × arm × rpm / 5252, left to right.
float ObservedHorsepower(float scale_reading, float arm_length, float engine_speed);

// Cubic inch displacement: bore × bore × 0.7854 × stroke × cylinders, left to right.
float Displacement(float bore, float stroke, float cylinders);

// Brake mean effective pressure in psi: 150.8 (four-cycle) or 75.4 (two-cycle) × torque × factor /
// CID. No value for an engine type other than 2 or 4, for a displacement of 0 or beyond the single
// range, or for a result beyond the single range.
hv::Result<float> BrakeMeanEffectivePressure(float engine_type, float torque, float factor,
                                             float cid);

// The psychrometric dry-air pressure of the observed air (in. Hg), with its intermediate values.
struct DryAir {
  float x = 0;   // wet-bulb excess over 79 °F
  float sw = 0;  // saturation pressure at the wet bulb
  float vp = 0;  // vapour pressure
  float pd = 0;  // dry-air pressure
};
// X = TW − 79; SW = (1.033 − (0.000075·X − 0.000025·X)² / (X + 0.0000001))^X;
// VP = SW − (TD − TW) × (1 − (TW − 32) / 1571) × 0.000367 × PB; PD = PB − VP.
// Extreme temperatures can make SW or PD infinite or NaN; AirCorrectionFactor refuses those.
DryAir DryAirPressure(float pb, float td, float tw);

// Why there is no correction factor.
enum class NoFactor {
  kDryAirNotPositive,  // PD is 0 or less
  kTemperatureTooLow,  // TD or TS at or below -460 °F
  kOutOfRange,         // PD not a finite number, or the factor beyond the single range
};
using Factor = hv::Result<float, NoFactor>;
// The standard dry-air correction: CF = (PS / PD) × √((TD + 460) / (TS + 460)), each step stored in
// single precision: the pressure ratio, the absolute-temperature ratio, its root, the product.
Factor AirCorrectionFactor(float ps, float ts, float td, float pd);

// A factor more than 10 % away from 1 (exactly 1.1 or 0.9 is not).
bool NeedsWarning(float cf);

// Corrected figures of the corrected-horsepower and corrected-torque screens.
float CorrectedHorsepower(float obhp, float cf);                         // OBHP × CF
float CorrectedTorque(float arm_length, float scale_reading, float cf);  // L × TQ × CF

}  // namespace testcell
