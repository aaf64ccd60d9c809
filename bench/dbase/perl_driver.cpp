// The Perl driver script as a child process (see perl_driver.h).
#include "perl_driver.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace hv::bench {

PerlDriver::PerlDriver(const std::string& script) {
  int to_child[2], from_child[2];
  // Close-on-exec shuts the child's spare pipe ends at exec, while the dup2 copies on 0 and 1 stay
  // open; a write end left in the child would keep it from seeing end of input.
  if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(to_child[0], 0);
    ::dup2(from_child[1], 1);
    ::execlp("perl", "perl", script.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(to_child[0]);
  ::close(from_child[1]);
  out_ = ::fdopen(to_child[1], "w");
  in_ = ::fdopen(from_child[0], "r");
}

PerlDriver::~PerlDriver() {
  // Flushing "quit" and closing the pipe come before waitpid, which would otherwise block on a
  // script still reading commands.
  if (out_) {
    std::fputs("quit\n", out_);
    std::fclose(out_);
  }
  if (in_) std::fclose(in_);
  if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
}

std::string PerlDriver::Ask(const std::string& command) {
  if (!out_ || !in_) return "";
  std::fputs((command + "\n").c_str(), out_);
  // Without the flush the command could sit in the stdio buffer while both sides wait to read.
  std::fflush(out_);
  std::string answer;
  int c;
  while ((c = std::fgetc(in_)) != EOF && c != '\n') answer += static_cast<char>(c);
  return answer;
}

double PerlDriver::AskSeconds(const std::string& command) {
  const std::string a = Ask(command);
  char* end = nullptr;
  const double s = std::strtod(a.c_str(), &end);
  // Trailing text is accepted: "0.25 s" yields 0.25, but "error" stops the run.
  if (a.empty() || end == a.c_str()) {
    std::fprintf(stderr, "bench: perl peer failed on \"%s\"\n", command.c_str());
    std::exit(1);
  }
  return s;
}

bool PerlXbaseAvailable() {
  return std::system("perl -MXBase -MXBase::Index -e 1 >/dev/null 2>&1") == 0;
}

}  // namespace hv::bench
