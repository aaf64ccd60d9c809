// Random-key runs: a program driven by a seeded stream of keys (digits, signs, points, letters,
// Enter, Backspace, cursor and function keys, now and then ESC) through the scripted terminal.
// After every key the screen must show no "nan" or "inf" and the cursor must be on the 25x80 grid;
// a key that is never asked for within the time limit is a hang. A program that hands over or ends
// is started again with the rest of the keys. Failures name the seed, so that a run can be
// replayed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "suite/program_main.h"

namespace hv::testing {

struct RandomRunResult {
  bool ok = true;
  std::string failure;  // with the seed and the key number
  std::uint64_t keys = 0;
  int restarts = 0;
};

std::string RandomKey(std::uint64_t& state);

// Runs `program` for `keys` random keys from `seed`; `hang_seconds` without a key read is a hang
// (the process is ended with the seed printed, as a hung program cannot be unwound).
RandomRunResult RandomKeyRun(const std::string& name, const std::function<void(Runtime&)>& program,
                             std::uint64_t seed, std::uint64_t keys, int hang_seconds = 20);

}  // namespace hv::testing
