/*
 * Gathers results for standard output into large writes, and draws a progress line on standard
 * error. A failed write is remembered, not reported at once, so a caller learns of it only from
 * Finish, which has to come after the last Write. Progress is redrawn from Update and its line is
 * ended by the destructor.
 */
#include "dbtool/output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace dbtool {

void Output::Write(std::string_view text) {
  buffer_.append(text);
  if (buffer_.size() >= (std::size_t(1) << 16)) Flush();
}

void Output::Flush() {
  std::size_t done = 0;
  // write may take only part of the buffer, so done moves on by what it took. After a first error
  // the loop is skipped and later text is dropped.
  while (error_ == 0 && done < buffer_.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = n < 0 ? errno : EIO;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
}

bool Output::Finish(std::string& error) {
  Flush();
  // EBADF means the descriptor was closed already, which does not count as a failure; an earlier
  // write error is kept.
  if (::close(STDOUT_FILENO) != 0 && error_ == 0 && errno != EBADF) error_ = errno;
  if (error_ == 0) return true;
  error = std::string("standard output: not all was written: ") + std::strerror(error_);
  return false;
}

Progress::Progress(std::string what, std::uint64_t total)
    : what_(std::move(what)), total_(total), terminal_(::isatty(STDERR_FILENO) == 1) {
  start_ = last_ = std::chrono::steady_clock::now();
}

Progress::~Progress() {
  // Work that ends within 200 ms has drawn no line, so there is none to finish.
  if (shown_) Show(done_, true);
}

void Progress::Update(std::uint64_t done) {
  done_ = done;
  if (!terminal_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - last_ < std::chrono::milliseconds(200)) return;
  last_ = now;
  Show(done, false);
}

void Progress::Show(std::uint64_t done, bool last) {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  char line[160];
  if (total_ > 0)
    std::snprintf(line, sizeof line, "\r%s: %llu of %llu records, %.0f a second", what_.c_str(),
                  static_cast<unsigned long long>(done), static_cast<unsigned long long>(total_),
                  seconds > 0 ? done / seconds : 0.0);
  else
    std::snprintf(line, sizeof line, "\r%s: %llu records, %.0f a second", what_.c_str(),
                  static_cast<unsigned long long>(done), seconds > 0 ? done / seconds : 0.0);
  std::fputs(line, stderr);
  if (last) std::fputs("\n", stderr);
  std::fflush(stderr);
  shown_ = true;
}

}  // namespace dbtool
