#include "testing/work_dir.h"

#include <stdlib.h>

#include <stdexcept>
#include <string>

namespace hv::testing {

WorkDir::WorkDir(std::string_view prefix) : old_(std::filesystem::current_path()) {
  std::string templ =
      (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (mkdtemp(templ.data()) == nullptr)
    throw std::runtime_error("cannot make a folder in " + templ);
  path_ = templ;
  std::filesystem::current_path(path_);
}

WorkDir::~WorkDir() {
  std::error_code ignored;
  std::filesystem::current_path(old_, ignored);
  if (!keep_) std::filesystem::remove_all(path_, ignored);
}

}  // namespace hv::testing
