// Where dbtool's results go: standard output with every write and the close checked (a full disk
// or a closed pipe is a failure, not a success), and a progress line on standard error that only
// a terminal gets.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace dbtool {

class Output {
 public:
  // Buffers the text; writes it out in large pieces.
  void Write(std::string_view text);
  // Writes what is buffered and closes standard output; false with the reason when any write or
  // the close failed.
  bool Finish(std::string& error);

 private:
  void Flush();
  std::string buffer_;
  int error_ = 0;  // errno of the first failed write
};

class Progress {
 public:
  // `what` names the work ("CAM.DBF: load"); total 0 when unknown.
  Progress(std::string what, std::uint64_t total);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  void Update(std::uint64_t done);

 private:
  void Show(std::uint64_t done, bool last);
  std::string what_;
  std::uint64_t total_ = 0, done_ = 0;
  bool terminal_ = false, shown_ = false;
  std::chrono::steady_clock::time_point start_, last_;
};

}  // namespace dbtool
