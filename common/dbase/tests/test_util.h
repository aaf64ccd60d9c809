// Helpers for the dBASE tests: a scratch directory that the test runs in, file bytes, and a file
// that passes every call on to the one it owns.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "dbase/file.h"

namespace hv::dbase::testing {

// Passes every call to the file it owns; a test derives from it and overrides what it watches.
class ForwardingFile : public File {
 public:
  explicit ForwardingFile(std::unique_ptr<File> inner) : inner_(std::move(inner)) {}
  Status ReadAt(std::uint64_t offset, void* buffer, std::size_t n, std::size_t& got) override {
    return inner_->ReadAt(offset, buffer, n, got);
  }
  Status WriteAt(std::uint64_t offset, const void* buffer, std::size_t n) override {
    return inner_->WriteAt(offset, buffer, n);
  }
  Status Size(std::uint64_t& size) override { return inner_->Size(size); }
  Status Truncate(std::uint64_t size) override { return inner_->Truncate(size); }
  Status Sync() override { return inner_->Sync(); }
  Status Lock(LockKind kind) override { return inner_->Lock(kind); }
  Status Unlock() override { return inner_->Unlock(); }
  bool Writable() const override { return inner_->Writable(); }
  bool Stamp(FileStamp& stamp) override { return inner_->Stamp(stamp); }

 private:
  std::unique_ptr<File> inner_;
};

// Creates a fresh directory, makes it the current one, and removes it afterwards.
class ScratchDir {
 public:
  ScratchDir() {
    char tmpl[] = "/tmp/hv-dbase-XXXXXX";
    path_ = ::mkdtemp(tmpl);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~ScratchDir() {
    std::filesystem::current_path(old_);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::filesystem::path old_;
};

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace hv::dbase::testing
