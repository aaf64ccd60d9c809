#include "dbase/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace hv::dbase {

Status File::ReadExact(std::uint64_t offset, void* buffer, std::size_t n) {
  std::size_t got = 0;
  Status s = ReadAt(offset, buffer, n, got);
  if (s != status::kOk) return s;
  return got == n ? status::kOk : status::kCorrupt;
}

namespace {

// A fault on a mapped page (an I/O error, a full disk, a file cut short under the mapping) raises
// SIGBUS. Mapped accesses run under a jump buffer that the handler returns to, so they fail with a
// status instead; a SIGBUS anywhere else goes where it went before.
thread_local sigjmp_buf* t_fault_jump = nullptr;
struct sigaction g_previous_bus;

void OnBusError(int sig, siginfo_t* info, void* context) {
  if (sigjmp_buf* jump = t_fault_jump) {
    t_fault_jump = nullptr;
    siglongjmp(*jump, 1);
  }
  if (g_previous_bus.sa_flags & SA_SIGINFO) {
    if (g_previous_bus.sa_sigaction != nullptr) g_previous_bus.sa_sigaction(sig, info, context);
    return;
  }
  if (g_previous_bus.sa_handler == SIG_IGN && (info == nullptr || info->si_code <= 0))
    return;  // a sent SIGBUS stays ignored, as it was before this handler
  if (g_previous_bus.sa_handler != SIG_DFL && g_previous_bus.sa_handler != SIG_IGN) {
    g_previous_bus.sa_handler(sig);
    return;
  }
  // The default action: a fault recurs when the instruction is retried, a sent signal is sent
  // again.
  ::signal(SIGBUS, SIG_DFL);
  if (info == nullptr || info->si_code <= 0) ::raise(sig);
}

void InstallBusHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction sa {};
    sa.sa_sigaction = OnBusError;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
    ::sigaction(SIGBUS, &sa, &g_previous_bus);
  });
}

// Copies to or from a mapping; false when a mapped page faulted (the copy may be partly done).
bool GuardedCopy(void* to, const void* from, std::size_t n) {
  sigjmp_buf jump;
  if (sigsetjmp(jump, 0) != 0) return false;
  t_fault_jump = &jump;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(to, from, n);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  t_fault_jump = nullptr;
  return true;
}

// Lets `look` read mapped bytes; false when a mapped page faulted (`look` stopped where it was).
bool GuardedLook(const std::function<void(std::string_view)>& look, std::string_view bytes) {
  sigjmp_buf jump;
  if (sigsetjmp(jump, 0) != 0) return false;
  t_fault_jump = &jump;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  look(bytes);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  t_fault_jump = nullptr;
  return true;
}

class PosixFile : public File {
 public:
  PosixFile(int fd, bool writable, std::string path = {})
      : fd_(fd), writable_(writable), path_(std::move(path)) {}
  ~PosixFile() override {
    for (Window& w : windows_)
      if (w.base != nullptr) ::munmap(w.base, kWindow);
    ::close(fd_);
  }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  Status ReadAt(std::uint64_t offset, void* buffer, std::size_t n, std::size_t& got) override {
    got = 0;
    Status s = status::kOk;
    if (Mapped(offset, buffer, n, false, s)) {
      if (s == status::kOk) got = n;
      return s;
    }
    return Pread(offset, buffer, n, got);
  }
  Status WriteAt(std::uint64_t offset, const void* buffer, std::size_t n) override {
    if (!writable_) return status::kReadOnly;
    Status s = status::kOk;
    if (Mapped(offset, const_cast<void*>(buffer), n, true, s)) return s;
    return Pwrite(offset, buffer, n);
  }
  Status Size(std::uint64_t& size) override {
    if (locked_ && KnowSize()) {  // nobody else changes the size while the lock is held
      size = size_;
      return status::kOk;
    }
    return Fstat(size);
  }
  Status Truncate(std::uint64_t size) override {
    if (!writable_) return status::kReadOnly;
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
      locked_ = false;  // the size is no longer known: back to the system calls until the next lock
      return status::kIoError;
    }
    size_ = size;
    size_known_ = true;
    return status::kOk;
  }
  Status Sync() override {
    if (!writable_) return status::kOk;
    return ::fsync(fd_) == 0 ? status::kOk : status::kIoError;
  }
  Status Lock(LockKind kind) override {
    // flock locks belong to the open file, so two opens of one file conflict even in one process.
    // A lock held by another program is waited for, within reason.
    const int op = (kind == LockKind::kShared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    std::chrono::steady_clock::time_point deadline{};  // set at the first wait
    int pause_us = 20;
    for (;;) {
      if (::flock(fd_, op) == 0) break;
      if (errno != EWOULDBLOCK && errno != EINTR) return status::kLocked;
      const auto now = std::chrono::steady_clock::now();
      if (deadline == std::chrono::steady_clock::time_point{})
        deadline = now + std::chrono::seconds(30);
      else if (now > deadline)
        return status::kLocked;
      std::this_thread::sleep_for(std::chrono::microseconds(pause_us));
      if (pause_us < 2000) pause_us *= 2;
    }
    // The size under the lock bounds what the mappings may touch until the lock is let go; it is
    // taken when an access first needs it.
    locked_ = !windows_.empty();
    size_known_ = false;
    return status::kOk;
  }
  Status Unlock() override {
    locked_ = false;
    return ::flock(fd_, LOCK_UN) == 0 ? status::kOk : status::kLocked;
  }
  bool Writable() const override { return writable_; }
  Status ReadKnown(std::uint64_t offset, void* buffer, std::size_t n) override {
    // Guarded: a file cut shorter gives zeros past its end within its last page, or a fault (then
    // the system call says what is there), never a crash.
    if (locked_ && n > 0 && offset / kWindow == (offset + n - 1) / kWindow) {
      unsigned char* w = WindowFor(offset / kWindow);
      if (w != nullptr && GuardedCopy(buffer, w + offset % kWindow, n)) return status::kOk;
    }
    return ReadExact(offset, buffer, n);
  }
  Status ViewKnown(std::uint64_t offset, std::size_t n,
                   const std::function<void(std::string_view)>& look) override {
    if (n == 0) {
      look({});
      return status::kOk;
    }
    static const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    const std::uint64_t start = offset / page * page;
    const std::size_t length = n + static_cast<std::size_t>(offset - start);
    InstallBusHandler();
    // Populated at once: the pages of a file in the system's cache cost a mapping each, not a
    // fault each.
    void* p = ::mmap(nullptr, length, PROT_READ, MAP_SHARED | MAP_POPULATE, fd_,
                     static_cast<off_t>(start));
    if (p == MAP_FAILED) return status::kUnsupported;
    const bool read =
        GuardedLook(look, std::string_view(static_cast<const char*>(p) + (offset - start), n));
    ::munmap(p, length);
    return read ? status::kOk : status::kIoError;
  }
  bool Stamp(FileStamp& stamp) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return false;
    stamp.device = static_cast<std::uint64_t>(st.st_dev);
    stamp.inode = static_cast<std::uint64_t>(st.st_ino);
    stamp.size = static_cast<std::uint64_t>(st.st_size);
    stamp.modified_ns = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.changed_ns = std::int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return true;
  }
  bool Replaced() override {
    if (path_.empty()) return false;
    if (!identity_known_) {  // what the descriptor names never changes
      struct stat mine;
      if (::fstat(fd_, &mine) != 0) return false;
      dev_ = mine.st_dev;
      ino_ = mine.st_ino;
      identity_known_ = true;
    }
    struct stat named;
    return ::stat(path_.c_str(), &named) != 0 || named.st_dev != dev_ || named.st_ino != ino_;
  }
  void MapWhileLocked(std::size_t bytes) override {
    if (!windows_.empty()) return;
    InstallBusHandler();
    windows_.resize(std::max<std::size_t>(1, bytes / kWindow));
  }

 private:
  // Mappings are windows of kWindow bytes at multiples of kWindow, each in the slot of its number
  // modulo the slot count. A window may reach past the end of the file; only bytes below the size
  // taken under the lock are ever touched.
  static constexpr std::size_t kWindow = std::size_t(1) << 20;
  struct Window {
    std::uint64_t index = 0;
    unsigned char* base = nullptr;
  };

  unsigned char* WindowFor(std::uint64_t index) {
    Window& w = windows_[index % windows_.size()];
    if (w.base != nullptr && w.index == index) return w.base;
    if (w.base != nullptr) ::munmap(w.base, kWindow);
    w.base = nullptr;
    void* p = ::mmap(nullptr, kWindow, PROT_READ | (writable_ ? PROT_WRITE : 0), MAP_SHARED, fd_,
                     static_cast<off_t>(index * kWindow));
    if (p == MAP_FAILED) return nullptr;
    w.base = static_cast<unsigned char*>(p);
    w.index = index;
    return w.base;
  }

  // Serves the access through the mappings when the lock is held and the bytes lie inside the file;
  // false when it is for the system calls. A part whose window cannot be mapped goes through them.
  bool Mapped(std::uint64_t offset, void* buffer, std::size_t n, bool write, Status& s) {
    if (!locked_ || !KnowSize() || offset > size_ || n > size_ - offset) return false;
    auto* b = static_cast<unsigned char*>(buffer);
    s = status::kOk;
    while (n > 0) {
      const std::uint64_t index = offset / kWindow;
      const std::size_t at = static_cast<std::size_t>(offset % kWindow);
      const std::size_t part = std::min(n, kWindow - at);
      unsigned char* w = WindowFor(index);
      if (w == nullptr) {
        std::size_t got = 0;
        s = write ? Pwrite(offset, b, part) : Pread(offset, b, part, got);
        if (s == status::kOk && !write && got != part) s = status::kIoError;
      } else if (!(write ? GuardedCopy(w + at, b, part) : GuardedCopy(b, w + at, part))) {
        s = status::kIoError;
      }
      if (s != status::kOk) return true;
      // Stores reach the file in the order they were made, as the writes of pwrite do.
      if (write) std::atomic_thread_fence(std::memory_order_release);
      offset += part;
      b += part;
      n -= part;
    }
    return true;
  }

  Status Pread(std::uint64_t offset, void* buffer, std::size_t n, std::size_t& got) {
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
  Status Pwrite(std::uint64_t offset, const void* buffer, std::size_t n) {
    const auto* p = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < n) {
      ssize_t r = ::pwrite(fd_, p + done, n - done, static_cast<off_t>(offset + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        locked_ = false;  // a part may have been written past the end: the size is not known
        return status::kIoError;
      }
      done += static_cast<std::size_t>(r);
    }
    if (size_known_ && offset + n > size_) size_ = offset + n;
    return status::kOk;
  }
  // The size under the lock, taken once per lock; false (and no more mapped access until the next
  // lock) when it cannot be had.
  bool KnowSize() {
    if (size_known_) return true;
    if (Fstat(size_) != status::kOk) {
      locked_ = false;
      return false;
    }
    size_known_ = true;
    return true;
  }
  Status Fstat(std::uint64_t& size) {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return status::kIoError;
    size = static_cast<std::uint64_t>(st.st_size);
    return status::kOk;
  }

  int fd_;
  bool writable_;
  std::string path_;  // whole; empty for a file without a name to look at
  bool identity_known_ = false;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  bool locked_ = false;      // the lock is held: mapped access allowed
  bool size_known_ = false;  // size_ was taken under the lock
  std::uint64_t size_ = 0;
  std::vector<Window> windows_;  // empty: no mappings
};

}  // namespace

Status OpenPosixFile(const std::string& path, bool writable, bool create,
                     std::unique_ptr<File>& out) {
  // A name that is not a regular file is refused before it is opened, and O_NONBLOCK keeps an open
  // that races with a pipe or device put in its place from hanging; for a regular file the flag
  // changes nothing (it is cleared all the same).
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return status::kNotRegular;
  int flags = (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK;
  if (create) flags |= O_CREAT | O_TRUNC;
  int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return status::kNotFound;
    if (errno == EACCES || errno == EPERM)
      return writable ? status::kReadOnly : status::kUnreadable;
    if (errno == EROFS) return status::kReadOnly;
    if (errno == EISDIR || errno == ENXIO) return status::kNotRegular;
    return status::kIoError;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return status::kNotRegular;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // The name is kept whole, so that a change of directory does not change what it names.
  out = std::make_unique<PosixFile>(fd, writable, AbsolutePath(path));
  return status::kOk;
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string AbsolutePath(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char cwd[4096];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return path;
  return std::string(cwd) + "/" + path;
}

void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

namespace {
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if ((x >= 'a' && x <= 'z' ? x - 32 : x) != (y >= 'a' && y <= 'z' ? y - 32 : y)) return false;
  }
  return true;
}

// "dir/" of "dir/name" ("" for a bare name) and "name".
void SplitPath(const std::string& path, std::string& dir, std::string& base) {
  const std::size_t slash = path.rfind('/');
  dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  base = slash == std::string::npos ? path : path.substr(slash + 1);
}
// The new files of writers that died before renaming them (".NAME.new-PID-XXXXXX", PID gone).
void RemoveAbandonedFiles(const std::string& dir, const std::string& base) {
  const std::string prefix = "." + base + ".new-";
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return;
  std::vector<std::string> gone;
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
    if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
      gone.push_back(dir + name);
  }
  ::closedir(d);
  for (const std::string& name : gone) ::unlink(name.c_str());
}
}  // namespace

Status ResolveCase(const std::string& path, std::string& resolved) {
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0) {
    resolved = path;
    return status::kOk;
  }
  std::string dir, base;
  SplitPath(path, dir, base);
  if (base.empty()) return status::kNotFound;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return status::kNotFound;
  std::vector<std::string> found;
  while (dirent* e = ::readdir(d))
    if (SameIgnoringCase(e->d_name, base)) found.emplace_back(e->d_name);
  ::closedir(d);
  if (found.empty()) return status::kNotFound;
  std::sort(found.begin(), found.end());
  if (found.size() > 1) {
    resolved = dir + found[0] + " and " + dir + found[1];
    return status::kAmbiguousName;
  }
  resolved = dir + found[0];
  return status::kOk;
}

Status CheckWritablePath(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0)
    return errno == EACCES ? status::kUnreadable : status::kNotFound;
  if (!S_ISREG(st.st_mode)) return status::kNotRegular;
  if (::access(path.c_str(), R_OK) != 0) return status::kUnreadable;
  if (::access(path.c_str(), W_OK) != 0) return status::kReadOnly;
  return status::kOk;
}

Status WriteFileAtomically(const std::string& given, bool replace,
                           const std::function<Status(File&)>& fill) {
  // A name that is a symbolic link stands for the file it leads to: that file is replaced.
  std::string path = given;
  struct stat old_st;
  bool exists = ::lstat(path.c_str(), &old_st) == 0;
  if (exists && S_ISLNK(old_st.st_mode)) {
    std::unique_ptr<char, void (*)(void*)> real(::realpath(given.c_str(), nullptr), std::free);
    if (real == nullptr) return status::kNotFound;
    path = real.get();
    exists = ::stat(path.c_str(), &old_st) == 0;
  }
  if (exists && !S_ISREG(old_st.st_mode)) return status::kNotRegular;
  if (exists && !replace) return status::kExists;
  std::string dir, base;
  SplitPath(path, dir, base);
  RemoveAbandonedFiles(dir, base);
  std::string temp = dir + "." + base + ".new-" + std::to_string(::getpid()) + "-XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0)
    return errno == EACCES || errno == EPERM || errno == EROFS ? status::kFolderReadOnly
                                                               : status::kIoError;
  // The new file takes the old one's owner (where we may give it) and permissions.
  if (exists && ::fchown(fd, old_st.st_uid, old_st.st_gid) != 0) {
    // Not ours to give: the file stays ours, as a copy would.
  }
  ::fchmod(fd, exists ? (old_st.st_mode & 07777) : 0644);
  Status s = status::kOk;
  {
    auto file = std::make_unique<PosixFile>(fd, true);
    s = fill(*file);
    if (s == status::kOk) s = file->Sync();
  }  // closes the descriptor
  if (s == status::kOk) {
    if (replace) {
      if (::rename(temp.c_str(), path.c_str()) != 0) s = status::kIoError;
    } else if (::link(temp.c_str(), path.c_str()) != 0) {
      s = errno == EEXIST ? status::kExists : status::kIoError;
    }
  }
  if (s != status::kOk || !replace) ::unlink(temp.c_str());
  if (s == status::kOk) SyncFolder(dir.empty() ? "." : dir);  // the new name is durable then
  return s;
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
  if (writes_ == fail_write_at) {
    if (fail_partial > 0 && !Crashed()) inner_->WriteAt(offset, buffer, std::min(n, fail_partial));
    return status::kIoError;
  }
  if (Crashed()) {
    if (writes_ == crash_after_writes + 1 && torn_bytes > 0)
      inner_->WriteAt(offset, buffer, std::min(n, torn_bytes));
    return status::kOk;
  }
  return inner_->WriteAt(offset, buffer, n);
}

Status FaultFile::Truncate(std::uint64_t size) {
  if (++truncates_ == fail_truncate_at) return status::kIoError;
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
