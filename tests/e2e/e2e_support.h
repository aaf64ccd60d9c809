// What the end-to-end tests share besides the pseudo-terminal: the skip-or-fail rule (a program
// this build makes must exist, its absence is a failure; one it does not make, as in a partial
// build or an installed tree without it, skips the test with a message), a scratch folder, and
// reading a file whole.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "pty_session.h"

namespace hv::e2e {

// A fresh folder under the temporary directory, removed with the object; path() is empty when
// none could be made.
class TempFolder {
 public:
  TempFolder() {
    std::string templ = (std::filesystem::temp_directory_path() / "hv-e2e-XXXXXX").string();
    if (::mkdtemp(templ.data()) != nullptr) path_ = templ;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace hv::e2e

// Declares `var` as the path of the suite program `name`; `built` says whether this build makes it.
// The declared name cannot be put in parentheses.
#define REQUIRE_PROGRAM(var, name, built)                            \
  const std::string var = ::hv::e2e::ProgramPath(name); /* NOLINT */ \
  if (!::hv::e2e::IsExecutable(var)) {                  /* NOLINT */ \
    if (built) FAIL() << (var) << " is missing";                     \
    GTEST_SKIP() << (var) << " is not built here";                   \
  }
