#include "console/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "console/console.h"

extern char** environ;

namespace hv {
namespace {

// Code page 437 as the PC shows it, control positions included (0 shows as a blank).
constexpr std::array<char32_t, 256> kCp437 = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// ASCII stand-ins for code page 437 positions 128 to 165 (accented letters and currency signs),
// one character each so that columns stay where they are.
constexpr std::string_view kAsciiLetters = "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounN";

char AsciiFor(unsigned char c) {
  if (c >= 32 && c < 127) return static_cast<char>(c);
  if (c < 32 || c == 127) return ' ';
  if (c <= 165) return kAsciiLetters[c - 128];
  char32_t u = kCp437[c];
  if (u == 0x2502 || u == 0x2551) return '|';
  if (u == 0x2500 || u == 0x2550) return '-';
  if (u >= 0x2500 && u < 0x2580) return '+';
  if (u >= 0x2580 && u < 0x25A0) return '#';
  if (u == 0x00A0) return ' ';
  if (u == 0x2219 || u == 0x00B7) return '.';
  return '?';
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool KeptControl(unsigned char c) { return c == '\n' || c == '\f' || c == '\t'; }

// An error text as a clause inside a sentence: "no such file or directory".
std::string Reason(int err) {
  std::string s = std::strerror(err);
  if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z' && !(s.size() > 1 && s[1] >= 'A' && s[1] <= 'Z')) {
    s[0] = static_cast<char>(s[0] + 32);
  }
  return s;
}

std::string CurrentFolder() {
  std::vector<char> buf(4096);
  if (::getcwd(buf.data(), buf.size()) == nullptr) return "the current folder";
  return buf.data();
}

bool WriteAll(int fd, std::string_view bytes, int& err) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The print job's bytes as they are laid out and encoded. They gather in memory and go a piece at a
// time to an unnamed temporary file (in $TMPDIR, else in /tmp),
// so that a job of any size holds about one piece in memory. When no temporary file can be made,
// the job stays in memory: nothing is lost, only the memory grows with it. A write to the file that
// fails (a full disk) fails the job: the rest is not taken, and Failure() says why.
class Spool {
 public:
  static constexpr std::size_t kPiece = 64 * 1024;

  Spool() = default;
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;
  ~Spool() {
    if (fd_ >= 0) ::close(fd_);
  }

  void Append(std::string_view bytes) {
    if (error_ != 0) return;
    tail_.append(bytes);
    if (tail_.size() >= kPiece && !in_memory_) Spill();
  }
  bool Empty() const { return size_ == 0 && tail_.empty(); }
  bool Failed() const { return error_ != 0; }
  // A clause for the notice: "the print spool in /tmp cannot be written (no space left on device)".
  std::string Failure() const {
    return "the print spool in " + folder_ + " cannot be " + failed_at_ + " (" + Reason(error_) +
           ")";
  }
  // Hands the job to `put` from its beginning in pieces of at most kPiece bytes. False when `put`
  // refuses a piece (it keeps its own reason) or when the spool cannot be read (Failed() then).
  bool Replay(const std::function<bool(std::string_view)>& put) {
    if (error_ != 0) return false;
    if (size_ > 0) {
      std::string piece(kPiece, '\0');
      for (off_t at = 0; at < size_;) {
        const std::size_t want = static_cast<std::size_t>(std::min<off_t>(size_ - at, kPiece));
        const ssize_t n = ::pread(fd_, piece.data(), want, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Fail(n < 0 ? errno : EIO, "read");
        if (!put(std::string_view(piece.data(), static_cast<std::size_t>(n)))) return false;
        at += n;
      }
    }
    return tail_.empty() || put(tail_);
  }

 private:
  void Spill() {
    if (fd_ < 0 && !Open()) {
      in_memory_ = true;
      return;
    }
    int err = 0;
    if (!WriteAll(fd_, tail_, err)) {
      Fail(err, "written");
      return;
    }
    size_ += static_cast<off_t>(tail_.size());
    tail_.clear();
  }
  // An unnamed file in $TMPDIR, else in /tmp: made without a name (O_TMPFILE) where the file
  // system can, else made with a name of its own and unlinked at once, as tmpfile() does.
  bool Open() {
    const char* tmpdir = std::getenv("TMPDIR");
    std::vector<std::string> folders;
    if (tmpdir != nullptr && *tmpdir != '\0') folders.emplace_back(tmpdir);
    if (folders.empty() || folders[0] != "/tmp") folders.emplace_back("/tmp");
    for (const std::string& folder : folders) {
      folder_ = folder;
      fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
      if (fd_ >= 0) return true;
      std::string name = folder + "/hv-print-XXXXXX";
      fd_ = ::mkostemp(name.data(), O_CLOEXEC);
      if (fd_ >= 0) {
        ::unlink(name.c_str());
        return true;
      }
    }
    return false;
  }
  bool Fail(int err, const char* what) {
    error_ = err;
    failed_at_ = what;
    tail_.clear();
    tail_.shrink_to_fit();
    return false;
  }

  int fd_ = -1;
  std::string folder_;
  off_t size_ = 0;    // bytes in the file
  std::string tail_;  // bytes not yet in the file
  bool in_memory_ = false;
  int error_ = 0;
  const char* failed_at_ = "";
};

// Appends the list to lpt1.txt; the reason as a clause when it cannot.
bool AppendToFile(Spool& spool, std::string& reason) {
  int fd = ::open(kPrinterFile, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    reason = Reason(errno);
    return false;
  }
  int err = 0;
  bool ok = spool.Replay([&](std::string_view piece) { return WriteAll(fd, piece, err); });
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok && err != 0) reason = Reason(err);
  return ok;
}

// The last line the command wrote on its standard error, without its own name in front and
// without a closing full stop: "no default destination". Empty when it said nothing.
std::string LastErrorLine(int fd, const std::string& program) {
  std::string text;
  if (::lseek(fd, 0, SEEK_SET) == 0) {
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) {
      text.append(buf, static_cast<std::size_t>(n));
      if (text.size() > 65536) text.erase(0, text.size() - 4096);
    }
  }
  std::string line;
  std::size_t end = text.size();
  while (end > 0) {
    std::size_t start = text.rfind('\n', end - 1);
    start = start == std::string::npos ? 0 : start + 1;
    line = text.substr(start, end - start);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    std::size_t first = line.find_first_not_of(" \t");
    line = first == std::string::npos ? "" : line.substr(first);
    if (!line.empty()) break;
    end = start == 0 ? 0 : start - 1;
  }
  std::string base =
      program.substr(program.rfind('/') == std::string::npos ? 0 : program.rfind('/') + 1);
  for (const std::string& prefix : {program + ": ", base + ": "}) {
    if (line.compare(0, prefix.size(), prefix) == 0) line.erase(0, prefix.size());
  }
  for (std::string_view prefix : {"Error - ", "error: ", "Error: "}) {
    if (line.compare(0, prefix.size(), prefix) == 0) line.erase(0, prefix.size());
  }
  if (!line.empty() && line.back() == '.') line.pop_back();
  std::string printable;
  for (unsigned char c : line) printable.push_back(c < 32 || c == 127 ? ' ' : static_cast<char>(c));
  if (printable.size() > 60) printable = printable.substr(0, 57) + "...";
  if (printable.size() > 1 && printable[0] >= 'A' && printable[0] <= 'Z' && printable[1] >= 'a' &&
      printable[1] <= 'z') {
    printable[0] = static_cast<char>(printable[0] + 32);
  }
  return printable;
}

// Runs the print command with the list on its standard input. On failure, `what` is the clause
// that follows "The printer command lp": "failed (exit 1: no default destination)".
bool RunPrintCommand(const std::vector<std::string>& words, Spool& spool, std::string& what) {
  std::vector<std::string> args = words;
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (auto& w : args) argv.push_back(w.data());
  argv.push_back(nullptr);

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    what = "cannot be started (" + Reason(errno) + ")";
    return false;
  }
  // What the command says on its standard error is kept for the notice, never shown on the screen.
  const int errors = ::memfd_create("print-command-errors", MFD_CLOEXEC);
  int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  if (devnull >= 0) posix_spawn_file_actions_adddup2(&actions, devnull, 1);
  if (errors >= 0) {
    posix_spawn_file_actions_adddup2(&actions, errors, 2);
  } else if (devnull >= 0) {
    posix_spawn_file_actions_adddup2(&actions, devnull, 2);
  }
  // The command starts with every signal at its default and none blocked, whatever this program
  // ignores or blocks while it holds the terminal.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  int rc = ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[0]);
  if (devnull >= 0) ::close(devnull);
  if (rc != 0) {
    ::close(fds[1]);
    if (errors >= 0) ::close(errors);
    what = "cannot be started (" + Reason(rc) + ")";
    return false;
  }
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &old);
  int write_error = 0;
  bool all_taken =
      spool.Replay([&](std::string_view piece) { return WriteAll(fds[1], piece, write_error); });
  // A list the spool cut short must not come out of the printer as if it were whole.
  if (spool.Failed()) ::kill(pid, SIGKILL);
  ::close(fds[1]);
  ::sigaction(SIGPIPE, &old, nullptr);
  int wstatus = 0;
  pid_t waited = 0;
  while ((waited = ::waitpid(pid, &wstatus, 0)) < 0 && errno == EINTR) {
  }
  const int wait_error = waited < 0 ? errno : 0;
  std::string said = errors >= 0 ? LastErrorLine(errors, words[0]) : "";
  if (errors >= 0) ::close(errors);
  if (spool.Failed()) return false;
  if (waited < 0) {
    // Without its exit status the job cannot be called printed.
    what = "failed (its end could not be seen: " + Reason(wait_error) + ")";
    return false;
  }
  if (WIFSIGNALED(wstatus)) {
    what = "failed (ended by signal " + std::to_string(WTERMSIG(wstatus)) + ")";
    return false;
  }
  if (!WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0) {
    what = "failed (exit " + std::to_string(WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1) +
           (said.empty() ? "" : ": " + said) + ")";
    return false;
  }
  if (!all_taken) {
    what = "failed (it stopped reading the list: " + Reason(write_error) + ")";
    return false;
  }
  return true;
}

// Lays the job out and encodes it as it is written, keeping it in a spool until Close hands it on.
class SystemPrintSink final : public PrintSink {
 public:
  explicit SystemPrintSink(PrinterSettings settings)
      : settings_(std::move(settings)), layout_(settings_.page_length) {}
  void NewList(const std::vector<std::string>& heading) override {
    layout_.NewList(heading);
    if (layout_.Pending() >= Spool::kPiece) ToSpool(layout_.Take());
  }
  void Write(std::string_view text) override {
    layout_.Write(text);
    if (layout_.Pending() >= Spool::kPiece) ToSpool(layout_.Take());
  }
  bool Close(std::string& notice) override {
    ToSpool(layout_.Finish());
    if (!spool_.Failed() && spool_.Empty()) return true;
    std::string what;
    if (!spool_.Failed() && !settings_.command.empty() &&
        RunPrintCommand(settings_.command, spool_, what)) {
      return true;
    }
    std::string file_reason;
    const bool kept = !spool_.Failed() && AppendToFile(spool_, file_reason);
    if (spool_.Failed()) {
      notice = "The list was not printed: " + spool_.Failure() + ".";
      return false;
    }
    const std::string file = std::string(kPrinterFile) + " in " + CurrentFolder();
    if (settings_.command.empty()) {
      if (kept) return true;
      notice = "The list was not printed: " + file + " cannot be written (" + file_reason + ").";
      return false;
    }
    notice = "The printer command " + settings_.command[0] + " " + what;
    notice += kept ? "; the list is kept in " + file + "."
                   : ", and " + file + " cannot be written (" + file_reason +
                         "): the list was not printed.";
    return false;
  }

 private:
  void ToSpool(const std::string& laid_out) {
    if (!laid_out.empty()) spool_.Append(EncodeForPrinter(laid_out, settings_.encoding));
  }

  PrinterSettings settings_;
  PageLayout layout_;
  Spool spool_;
};

std::string PageLine(const std::string& heading, int page) {
  const std::string mark = "Page " + std::to_string(page);
  if (heading.size() + 2 + mark.size() <= 80) {
    return heading + std::string(80 - heading.size() - mark.size(), ' ') + mark;
  }
  return heading + "  " + mark;
}

}  // namespace

void PrintSink::NewList(const std::vector<std::string>& heading) {
  for (const std::string& line : heading) Write(line + "\n");
}

// ------------------------------------------------------------------------------- pages

void PageLayout::NewList(std::vector<std::string> heading) {
  if (in_line_) EndLine(true);
  if (heading_owed_) StartPage();
  heading_ = std::move(heading);
  heading_owed_ = true;
  page_ = 0;
}

void PageLayout::Write(std::string_view text) {
  while (!text.empty()) {
    if (!in_line_) BeginLine();
    const std::size_t end = text.find('\n');
    Emit(text.substr(0, end));
    if (end == std::string_view::npos) break;
    EndLine(true);
    text.remove_prefix(end + 1);
  }
}

std::string PageLayout::Take() { return std::exchange(out_, {}); }

std::string PageLayout::Finish() {
  if (in_line_) EndLine(false);
  if (heading_owed_) StartPage();
  heading_.clear();
  page_ = 0;
  lines_on_page_ = 0;
  started_ = false;
  last_ = '\0';
  return Take();
}

// A line goes on the page that is open when its first character comes; a page is begun for it when
// none is open yet or the open one is full.
void PageLayout::BeginLine() {
  const int capacity = std::max(page_length_, static_cast<int>(heading_.size()) + 1);
  if (page_ == 0 || (page_length_ > 0 && lines_on_page_ >= capacity)) StartPage();
  in_line_ = true;
}

void PageLayout::EndLine(bool line_end) {
  if (line_end) Emit("\n");
  ++lines_on_page_;
  in_line_ = false;
}

void PageLayout::Emit(std::string_view text) {
  if (text.empty()) return;
  out_.append(text);
  started_ = true;
  last_ = text.back();
}

void PageLayout::StartPage() {
  if (page_length_ > 0 && started_) {
    if (last_ != '\n') Emit("\n");
    Emit("\f");
  }
  ++page_;
  heading_owed_ = false;
  lines_on_page_ = 0;
  for (std::size_t i = 0; i < heading_.size(); ++i) {
    Emit(i == 0 && page_length_ > 0 ? PageLine(heading_[0], page_) : heading_[i]);
    Emit("\n");
    ++lines_on_page_;
  }
}

// ------------------------------------------------------------------------------- encodings

std::string EncodeForPrinter(std::string_view cp437, PrinterEncoding encoding) {
  if (encoding == PrinterEncoding::kUtf8) return Cp437ToUtf8(cp437);
  std::string out;
  out.reserve(cp437.size());
  for (unsigned char c : cp437) {
    if (KeptControl(c)) {
      out.push_back(static_cast<char>(c));
    } else if (encoding == PrinterEncoding::kAscii) {
      out.push_back(AsciiFor(c));
    } else {
      out.push_back(c < 32 || c == 127 ? ' ' : static_cast<char>(c));
    }
  }
  return out;
}

std::optional<PrinterEncoding> ParsePrinterEncoding(std::string_view name) {
  std::string lower;
  for (char c : name) lower.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
  if (lower == "utf-8" || lower == "utf8") return PrinterEncoding::kUtf8;
  if (lower == "cp437" || lower == "ibm437") return PrinterEncoding::kCp437;
  if (lower == "ascii" || lower == "us-ascii") return PrinterEncoding::kAscii;
  return std::nullopt;
}

std::string_view PrinterEncodingName(PrinterEncoding encoding) {
  switch (encoding) {
    case PrinterEncoding::kCp437:
      return "cp437";
    case PrinterEncoding::kAscii:
      return "ascii";
    case PrinterEncoding::kUtf8:
      break;
  }
  return "utf-8";
}

// ------------------------------------------------------------------------------- command words

std::optional<std::vector<std::string>> SplitCommandWords(std::string_view text,
                                                          std::string* error) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  auto fail = [&](const char* why) -> std::optional<std::vector<std::string>> {
    if (error) *error = why;
    return std::nullopt;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\n') {
      if (in_word) words.push_back(std::exchange(word, {}));
      in_word = false;
    } else if (c == '\\') {
      if (i + 1 == text.size()) return fail("a backslash at the end");
      if (text[i + 1] != '\n') word.push_back(text[i + 1]);
      ++i;
      in_word = true;
    } else if (c == '\'') {
      std::size_t close = text.find('\'', i + 1);
      if (close == std::string_view::npos) return fail("a ' without its closing '");
      word.append(text.substr(i + 1, close - i - 1));
      i = close;
      in_word = true;
    } else if (c == '"') {
      std::size_t j = i + 1;
      for (; j < text.size() && text[j] != '"'; ++j) {
        if (text[j] == '\\' && j + 1 < text.size() &&
            std::string_view("$`\"\\\n").find(text[j + 1]) != std::string_view::npos) {
          if (text[j + 1] != '\n') word.push_back(text[j + 1]);
          ++j;
        } else {
          word.push_back(text[j]);
        }
      }
      if (j >= text.size()) return fail("a \" without its closing \"");
      i = j;
      in_word = true;
    } else {
      word.push_back(c);
      in_word = true;
    }
  }
  if (in_word) words.push_back(word);
  return words;
}

// ------------------------------------------------------------------------------- the notice

namespace {

// Outside text (a folder's name, what a command said) as the screen shows it: UTF-8 in code page
// 437 where it has the character, "?" for the rest and for control characters.
std::string ScreenText(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    const int length = c < 0x80         ? 1
                       : (c >> 5) == 6  ? 2
                       : (c >> 4) == 14 ? 3
                       : (c >> 3) == 30 ? 4
                                        : 0;
    char32_t cp = length == 1 ? c : length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
    bool valid = length > 0 && i + static_cast<std::size_t>(length) <= utf8.size();
    for (int k = 1; valid && k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
      valid = (next & 0xC0) == 0x80;
      cp = (cp << 6) | (next & 0x3F);
    }
    const int mapped = valid ? UnicodeToCp437(cp) : -1;
    out.push_back(mapped < 0 ? '?' : static_cast<char>(mapped));
    i += valid ? static_cast<std::size_t>(length) : 1;
  }
  return out;
}

}  // namespace

void ShowPrintNotice(Console& con, std::string_view notice) {
  const std::string text = ScreenText(notice) + (notice.empty() ? "" : " ") + "Press any key.";
  // Word-wrapped into at most two rows of 80; a longer notice is cut.
  std::vector<std::string> rows;
  std::string rest = text;
  while (!rest.empty() && rows.size() < 2) {
    if (rest.size() <= static_cast<std::size_t>(kCols) || rows.size() == 1) {
      rows.push_back(rest.substr(0, kCols));
      if (rest.size() > static_cast<std::size_t>(kCols)) rows.back().replace(kCols - 3, 3, "...");
      break;
    }
    std::size_t cut = rest.rfind(' ', kCols);
    if (cut == std::string::npos || cut == 0) cut = kCols;
    rows.push_back(rest.substr(0, cut));
    rest.erase(0, cut < rest.size() && rest[cut] == ' ' ? cut + 1 : cut);
  }
  const int first_row = kRows - static_cast<int>(rows.size()) + 1;
  const Screen saved = con.screen();
  const int fg = con.foreground(), bg = con.background();
  con.SetColors(0, 7);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int row = first_row + static_cast<int>(i);
    con.MoveCursor(row, 1);
    con.PrintText(rows[i] + std::string(kCols - rows[i].size(), ' '));
  }
  con.MoveCursor(kRows, std::min(kCols, static_cast<int>(rows.back().size()) + 1));
  con.WaitKey();
  for (int row = first_row; row <= kRows; ++row) {
    for (int col = 1; col <= kCols; ++col) {
      const Cell& cell = saved.At(row, col);
      con.SetColors(cell.fg, cell.bg);
      con.MoveCursor(row, col);
      // Bytes 10 and 13 would be taken for a line end; they show as blanks.
      const bool line_end = cell.ch == '\n' || cell.ch == '\r';
      con.PrintText(std::string(1, line_end ? ' ' : static_cast<char>(cell.ch)));
    }
  }
  con.SetColors(fg, bg);
  con.MoveCursor(saved.cursor_row, saved.cursor_col);
  con.Refresh();
}

// ------------------------------------------------------------------------------- the printer

PrinterFactory SystemPrinter(PrinterSettings settings) {
  return [settings = std::move(settings)](std::string&) -> std::unique_ptr<PrintSink> {
    return std::make_unique<SystemPrintSink>(settings);
  };
}

std::unique_ptr<PrintSink> OpenSystemPrinter(std::string& error) {
  return SystemPrinter(PrinterSettings{})(error);
}

char32_t Cp437ToUnicode(unsigned char c) { return kCp437[c]; }

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (unsigned char c : cp437) {
    if (KeptControl(c)) {
      out.push_back(static_cast<char>(c));
    } else {
      AppendUtf8(out, kCp437[c]);
    }
  }
  return out;
}

int UnicodeToCp437(char32_t cp) {
  if (cp >= 32 && cp < 127) return static_cast<int>(cp);
  for (int i = 128; i < 256; ++i) {
    if (kCp437[static_cast<std::size_t>(i)] == cp) return i;
  }
  return -1;
}

}  // namespace hv
