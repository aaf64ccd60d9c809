// A Perl XBase driver script (xbase_peer.pl) running as a child process: one command a line out,
// one answer a line back. Shared by the dBASE peers' benchmark and the CAMREG scale benchmark.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

namespace hv::bench {

class PerlDriver {
 public:
  explicit PerlDriver(const std::string& script);
  ~PerlDriver();
  PerlDriver(const PerlDriver&) = delete;
  PerlDriver& operator=(const PerlDriver&) = delete;
  // The answer line ("" when the child is gone).
  std::string Ask(const std::string& command);
  // An answer that is a number of seconds; exits the benchmark when it is not.
  double AskSeconds(const std::string& command);

 private:
  pid_t pid_ = -1;
  std::FILE* out_ = nullptr;
  std::FILE* in_ = nullptr;
};

// perl with the XBase modules is there.
bool PerlXbaseAvailable();

}  // namespace hv::bench
