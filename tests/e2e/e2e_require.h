// The skip-or-fail rule of the end-to-end tests: a program this build makes must exist (its absence
// is a failure); one it does not make (a partial build, an installed tree without it) skips the
// test with a message.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "pty_session.h"

// Declares `var` as the path of the suite program `name`; `built` says whether this build makes it.
// The declared name cannot be put in parentheses.
#define REQUIRE_PROGRAM(var, name, built)                            \
  const std::string var = ::hv::e2e::ProgramPath(name); /* NOLINT */ \
  if (!::hv::e2e::IsExecutable(var)) {                  /* NOLINT */ \
    if (built) FAIL() << (var) << " is missing";                     \
    GTEST_SKIP() << (var) << " is not built here";                   \
  }
