#include "dbase/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace hv::dbase {

Status File::ReadExact(std::uint64_t offset, void* buffer, std::size_t n) {
  std::size_t got = 0;
  Status s = ReadAt(offset, buffer, n, got);
  if (s != status::kOk) return s;
  return got == n ? status::kOk : status::kCorrupt;
}

namespace {

class PosixFile : public File {
 public:
  PosixFile(int fd, bool writable) : fd_(fd), writable_(writable) {}
  ~PosixFile() override { ::close(fd_); }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  Status ReadAt(std::uint64_t offset, void* buffer, std::size_t n, std::size_t& got) override {
    got = 0;
    auto* p = static_cast<char*>(buffer);
    while (got < n) {
      ssize_t r = ::pread(fd_, p + got, n - got, static_cast<off_t>(offset + got));
      if (r < 0) {
        if (errno == EINTR) continue;
        return status::kIoError;
      }
      if (r == 0) break;
      got += static_cast<std::size_t>(r);
    }
    return status::kOk;
  }
  Status WriteAt(std::uint64_t offset, const void* buffer, std::size_t n) override {
    if (!writable_) return status::kReadOnly;
    const auto* p = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < n) {
      ssize_t r = ::pwrite(fd_, p + done, n - done, static_cast<off_t>(offset + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        return status::kIoError;
      }
      done += static_cast<std::size_t>(r);
    }
    return status::kOk;
  }
  Status Size(std::uint64_t& size) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return status::kIoError;
    size = static_cast<std::uint64_t>(st.st_size);
    return status::kOk;
  }
  Status Truncate(std::uint64_t size) override {
    if (!writable_) return status::kReadOnly;
    return ::ftruncate(fd_, static_cast<off_t>(size)) == 0 ? status::kOk : status::kIoError;
  }
  Status Sync() override {
    if (!writable_) return status::kOk;
    return ::fsync(fd_) == 0 ? status::kOk : status::kIoError;
  }
  Status Lock(LockKind kind) override {
    // flock locks belong to the open file, so two opens of one file conflict even in one process.
    // A lock held by another program is waited for, within reason.
    const int op = (kind == LockKind::kShared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int pause_us = 20;
    for (;;) {
      if (::flock(fd_, op) == 0) return status::kOk;
      if (errno != EWOULDBLOCK && errno != EINTR) return status::kLocked;
      if (std::chrono::steady_clock::now() > deadline) return status::kLocked;
      std::this_thread::sleep_for(std::chrono::microseconds(pause_us));
      if (pause_us < 2000) pause_us *= 2;
    }
  }
  Status Unlock() override {
    return ::flock(fd_, LOCK_UN) == 0 ? status::kOk : status::kLocked;
  }
  bool Writable() const override { return writable_; }

 private:
  int fd_;
  bool writable_;
};

}  // namespace

Status OpenPosixFile(const std::string& path, bool writable, bool create,
                     std::unique_ptr<File>& out) {
  int flags = (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC;
  if (create) flags |= O_CREAT | O_TRUNC;
  int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return status::kNotFound;
    if (errno == EACCES || errno == EROFS || errno == EPERM) return status::kReadOnly;
    return status::kIoError;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return status::kNotFound;
  }
  out = std::make_unique<PosixFile>(fd, writable);
  return status::kOk;
}

Status MemFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t n, std::size_t& got) {
  got = 0;
  if (offset >= bytes_.size()) return status::kOk;
  got = std::min<std::uint64_t>(n, bytes_.size() - offset);
  std::memcpy(buffer, bytes_.data() + offset, got);
  return status::kOk;
}

Status MemFile::WriteAt(std::uint64_t offset, const void* buffer, std::size_t n) {
  if (!writable_) return status::kReadOnly;
  if (offset + n > bytes_.size()) bytes_.resize(offset + n, '\0');
  std::memcpy(bytes_.data() + offset, buffer, n);
  return status::kOk;
}

Status MemFile::Size(std::uint64_t& size) {
  size = bytes_.size();
  return status::kOk;
}

Status MemFile::Truncate(std::uint64_t size) {
  if (!writable_) return status::kReadOnly;
  bytes_.resize(size, '\0');
  return status::kOk;
}

Status FaultFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t n, std::size_t& got) {
  if (++reads_ == fail_read_at) return status::kIoError;
  return inner_->ReadAt(offset, buffer, n, got);
}

Status FaultFile::WriteAt(std::uint64_t offset, const void* buffer, std::size_t n) {
  ++writes_;
  if (writes_ == fail_write_at) return status::kIoError;
  if (Crashed()) {
    if (writes_ == crash_after_writes + 1 && torn_bytes > 0)
      inner_->WriteAt(offset, buffer, std::min(n, torn_bytes));
    return status::kOk;
  }
  return inner_->WriteAt(offset, buffer, n);
}

Status FaultFile::Truncate(std::uint64_t size) {
  if (Crashed()) return status::kOk;
  return inner_->Truncate(size);
}

Status FaultFile::Sync() {
  if (++syncs_ == fail_sync_at) return status::kIoError;
  return inner_->Sync();
}

Status FaultFile::Lock(LockKind kind) {
  if (++locks_ == fail_lock_at) return status::kLocked;
  return inner_->Lock(kind);
}

}  // namespace hv::dbase
