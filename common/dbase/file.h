// File: the byte-level layer under the dBASE tables, memo files and indexes. A File reads and
// writes at an offset, reports its size, syncs, and takes the operating system's advisory lock
// (shared for readers, exclusive for writers). PosixFile is the real thing; MemFile keeps the bytes
// in memory (tests, fuzzing); FaultFile wraps another File and fails or "crashes" on a chosen
// operation, so tests can show what every layer does when the disk lets it down.
//
// A PosixFile asked to MapWhileLocked serves reads and writes that lie inside the file through a
// bounded set of shared memory mappings, but only while it holds its lock: the lock takes the
// file's size, and only bytes below it are touched through a mapping; everything else (and every
// access outside a lock) goes through pread and pwrite. A fault on a mapped page (an I/O error, a
// full disk, a file cut short by a program that ignores the lock) gives kIoError, never a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "dbase/status.h"

namespace hv::dbase {

enum class LockKind { kShared, kExclusive };

// What a file's metadata says of its last change: its size and the times the system keeps. Two
// equal stamps taken under the lock mean no write in between that changed the size or moved the
// clock the file system stamps writes with.
struct FileStamp {
  std::uint64_t device = 0, inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  bool operator==(const FileStamp&) const = default;
};

class File {
 public:
  virtual ~File() = default;
  // Reads up to n bytes at offset; `got` is less than n only at the end of the file.
  virtual Status ReadAt(std::uint64_t offset, void* buffer, std::size_t n, std::size_t& got) = 0;
  virtual Status WriteAt(std::uint64_t offset, const void* buffer, std::size_t n) = 0;
  virtual Status Size(std::uint64_t& size) = 0;
  virtual Status Truncate(std::uint64_t size) = 0;
  virtual Status Sync() = 0;
  virtual Status Lock(LockKind kind) = 0;
  virtual Status Unlock() = 0;
  virtual bool Writable() const = 0;
  // Lets a file serve accesses made under its lock through memory mappings of at most `bytes` in
  // all. Files that cannot (in memory, fault-injecting) ignore it.
  virtual void MapWhileLocked(std::size_t /*bytes*/) {}
  // Reads n bytes the caller knows the file held (seen under a lock, nothing changed since): a
  // mapped file serves them under its lock without asking the system for its size first, so
  // bytes past the end of a file cut short (against the lock) read as zeros or fail. What the
  // caller is not sure of goes through ReadAt.
  virtual Status ReadKnown(std::uint64_t offset, void* buffer, std::size_t n) {
    return ReadExact(offset, buffer, n);
  }
  // Shows `look` the n bytes at `offset` in place, without copying them, for a reader that goes
  // through a large part of a file once under its lock. A fault on them (an I/O error, the file
  // cut short by a program that ignores the lock) leaves `look` where it was and gives kIoError,
  // so `look` must read no other file and hold nothing that needs its destructor run while it
  // reads the bytes. kUnsupported when the file cannot be seen in place (in memory,
  // fault-injecting, no mapping to be had): the caller reads it then.
  virtual Status ViewKnown(std::uint64_t /*offset*/, std::size_t /*n*/,
                           const std::function<void(std::string_view)>& /*look*/) {
    return status::kUnsupported;
  }
  // The file's stamp now; false when the file cannot tell (in memory, fault-injecting), so that
  // every change has to be assumed.
  virtual bool Stamp(FileStamp& /*stamp*/) { return false; }
  // Whether the name the file was opened under now names another file (one written whole and
  // renamed over it by another program): a writer asks under its exclusive lock, and writes into
  // the old file would be lost. False for files without a name (in memory).
  virtual bool Replaced() { return false; }

  // Reads exactly n bytes or fails with kCorrupt (the file is shorter than its contents claim).
  Status ReadExact(std::uint64_t offset, void* buffer, std::size_t n);
};

// Opens a file on disk. `writable` opens for reading and writing; `create` also creates (and
// truncates) it. Status kNotFound when the file does not exist, kReadOnly when writing is refused,
// kUnreadable when reading is, kNotRegular at once (without waiting) for a pipe, a device or a
// directory.
Status OpenPosixFile(const std::string& path, bool writable, bool create,
                     std::unique_ptr<File>& out);

// The file a name means on disk: `path` itself when it exists, else the one file of its directory
// whose name matches the last part of `path` when case is ignored (files copied from a DOS disk
// often have lower-case names); `resolved` is then that file's path. kNotFound when there is none;
// kAmbiguousName when several match, with `resolved` naming two of them ("cam.dbf and Cam.dbf").
Status ResolveCase(const std::string& path, std::string& resolved);

// Whether a change may write the file at `path`: kOk, or kNotFound, kNotRegular, kUnreadable or
// kReadOnly. Nothing is written.
Status CheckWritablePath(const std::string& path);

// The folder of a path ("." for a bare name, "/" at the root), and a path made whole against the
// current directory (as it is when that cannot be read).
std::string FolderOf(const std::string& path);
std::string AbsolutePath(const std::string& path);
// Makes the names of a folder's files durable (after a rename or a link into it); a folder that
// cannot be opened is left as it is.
void SyncFolder(const std::string& folder);

// Writes a file in full through `fill`, so that a reader, a kill or a full disk sees either the
// old file or the complete new one: the bytes go to a new file beside `path`, which is synced and
// then renamed over `path` (with `replace`) or linked in under its name (without: kExists when
// something is there). The new file takes the old one's owner (where allowed) and permissions
// when it replaces one; a symbolic link is followed, and the file it leads to is replaced. The
// unfinished new files that writers killed before their rename left beside `path` are removed.
Status WriteFileAtomically(const std::string& path, bool replace,
                           const std::function<Status(File&)>& fill);

// In-memory file. Locks always succeed.
class MemFile : public File {
 public:
  MemFile() = default;
  explicit MemFile(std::string bytes, bool writable = true)
      : bytes_(std::move(bytes)), writable_(writable) {}
  Status ReadAt(std::uint64_t offset, void* buffer, std::size_t n, std::size_t& got) override;
  Status WriteAt(std::uint64_t offset, const void* buffer, std::size_t n) override;
  Status Size(std::uint64_t& size) override;
  Status Truncate(std::uint64_t size) override;
  Status Sync() override { return status::kOk; }
  Status Lock(LockKind) override { return status::kOk; }
  Status Unlock() override { return status::kOk; }
  bool Writable() const override { return writable_; }
  const std::string& bytes() const { return bytes_; }
  std::string& bytes() { return bytes_; }

 private:
  std::string bytes_;
  bool writable_ = true;
};

// Fault injection over another File. Operations are counted from 1 in the order they happen.
// fail_write_at: that write fails with kIoError; it changes nothing, or with `fail_partial` its
// first bytes reach the file, as on a disk that fills up halfway through the write.
// fail_truncate_at: that truncation fails with kIoError and changes nothing.
// crash_after_writes: the writes after that many succeed in appearance but are dropped, as when the
// process dies (a torn write keeps `torn_bytes` bytes of the first dropped write).
class FaultFile : public File {
 public:
  explicit FaultFile(std::shared_ptr<File> inner) : inner_(std::move(inner)) {}
  int fail_write_at = 0;
  std::size_t fail_partial = 0;
  int fail_truncate_at = 0;
  int fail_read_at = 0;
  int fail_sync_at = 0;
  int fail_lock_at = 0;
  int crash_after_writes = -1;
  std::size_t torn_bytes = 0;
  int writes() const { return writes_; }

  Status ReadAt(std::uint64_t offset, void* buffer, std::size_t n, std::size_t& got) override;
  Status WriteAt(std::uint64_t offset, const void* buffer, std::size_t n) override;
  Status Size(std::uint64_t& size) override { return inner_->Size(size); }
  Status Truncate(std::uint64_t size) override;
  Status Sync() override;
  Status Lock(LockKind kind) override;
  Status Unlock() override { return inner_->Unlock(); }
  bool Writable() const override { return inner_->Writable(); }
  bool Replaced() override { return inner_->Replaced(); }

 private:
  bool Crashed() const { return crash_after_writes >= 0 && writes_ > crash_after_writes; }
  std::shared_ptr<File> inner_;
  int writes_ = 0, reads_ = 0, syncs_ = 0, locks_ = 0, truncates_ = 0;
};

// Holds a lock for one operation; releases it on every way out.
class LockGuard {
 public:
  LockGuard(File& file, LockKind kind) : file_(file) { status_ = file_.Lock(kind); }
  ~LockGuard() {
    if (status_ == status::kOk) file_.Unlock();
  }
  LockGuard(const LockGuard&) = delete;
  LockGuard& operator=(const LockGuard&) = delete;
  Status status() const { return status_; }

 private:
  File& file_;
  Status status_;
};

// Little-endian helpers for the on-disk integers.
inline std::uint32_t Get32(const unsigned char* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}
inline std::uint16_t Get16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
inline void Put32(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}
inline void Put16(unsigned char* p, std::uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}

}  // namespace hv::dbase
