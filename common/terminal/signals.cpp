#include "terminal/signals.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace hv::signals {
namespace {

constexpr int kRecorded[] = {SIGTSTP, SIGCONT, SIGINT, SIGQUIT, SIGHUP, SIGTERM};

std::atomic<int> g_termination{0};
std::atomic<bool> g_stop{false};
std::atomic<bool> g_continued{false};
bool g_installed = false;
struct sigaction g_old[sizeof kRecorded / sizeof kRecorded[0]];

// Read by the handler: written only with the handled signals blocked.
volatile sig_atomic_t g_modes_fd = -1;
termios g_modes{};
// The program's terminal, kept once known: output stopped on it is let go at a termination even
// while the modes are not ours to set.
volatile sig_atomic_t g_tty_fd = -1;

// Output stopped with Ctrl-S would hold the program's last writes for ever; the terminal lets it
// go on when XON/XOFF is switched off, and keeps going when it is switched back on. The modes are
// otherwise left as they are.
void LetOutputGo(int fd) {
  termios now{};
  if (::tcgetattr(fd, &now) != 0 || (now.c_iflag & IXON) == 0) return;
  termios off = now;
  off.c_iflag &= ~static_cast<tcflag_t>(IXON);
  ::tcsetattr(fd, TCSANOW, &off);
  ::tcsetattr(fd, TCSANOW, &now);
}

extern "C" void OnSignal(int sig) {
  int saved_errno = errno;
  switch (sig) {
    case SIGTSTP:
      g_stop.store(true);
      break;
    case SIGCONT:
      g_continued.store(true);
      break;
    default: {
      int none = 0;
      g_termination.compare_exchange_strong(none, sig);
      int fd = g_modes_fd;
      if (fd >= 0) ::tcsetattr(fd, TCSANOW, &g_modes);
      if (g_tty_fd >= 0) LetOutputGo(g_tty_fd);
      break;
    }
  }
  errno = saved_errno;
}

}  // namespace

sigset_t Handled() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kRecorded) sigaddset(&set, s);
  sigaddset(&set, SIGWINCH);
  return set;
}

Blocker::Blocker() : Blocker(Handled()) {}

Blocker::Blocker(const sigset_t& set) { ::sigprocmask(SIG_BLOCK, &set, &old_); }

Blocker::~Blocker() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }

void Install() {
  if (g_installed) return;
  Blocker block;
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  for (int s : kRecorded) sigaddset(&sa.sa_mask, s);
  for (std::size_t i = 0; i < sizeof kRecorded / sizeof kRecorded[0]; ++i) {
    ::sigaction(kRecorded[i], &sa, &g_old[i]);
  }
  g_installed = true;
}

void Uninstall() {
  if (!g_installed) return;
  Blocker block;
  for (std::size_t i = 0; i < sizeof kRecorded / sizeof kRecorded[0]; ++i) {
    ::sigaction(kRecorded[i], &g_old[i], nullptr);
  }
  g_installed = false;
}

bool Installed() { return g_installed; }

int PendingTermination() { return g_termination.load(); }
bool TakeStop() { return g_stop.exchange(false); }
bool TakeContinued() { return g_continued.exchange(false); }

void RememberModes(int fd, const termios& modes) {
  Blocker block;
  g_modes = modes;
  g_modes_fd = fd;
  g_tty_fd = fd;
}

void ForgetModes() {
  Blocker block;
  g_modes_fd = -1;
}

void RestoreModesNow() {
  Blocker block;
  if (g_modes_fd >= 0) ::tcsetattr(g_modes_fd, TCSANOW, &g_modes);
}

void StopSelf() {
  struct sigaction dfl {
  }, old{};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(SIGTSTP, &dfl, &old);
  sigset_t only, before;
  sigemptyset(&only);
  sigaddset(&only, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &only, &before);
  ::raise(SIGTSTP);  // stopped here until continued
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  ::sigaction(SIGTSTP, &old, nullptr);
}

void EndBy(int signal_number) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(signal_number, &dfl, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  ::raise(signal_number);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::_exit(128 + signal_number);
}

}  // namespace hv::signals
