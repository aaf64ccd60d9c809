// The signals of a program's life: who may stop it, end it, resize it, and what its terminal looks
// like when they arrive. This module has no curses in it: the launcher, the suite's start and the
// curses back end share it.
//
// The handlers only record what arrived, with one exception: a termination signal (SIGINT,
// SIGQUIT, SIGHUP, SIGTERM) puts the terminal's modes back at once (tcsetattr, which is safe in a
// handler) when this process holds the terminal, and lets output go on if it was stopped with
// Ctrl-S (a short switch of XON/XOFF off and on again), so that nothing the program still writes
// can stand between the signal and a usable terminal. The program then unwinds at its next key read
// and ends as the signal ends it.
//
// The stop signal is the program's own: curses installs no handler for SIGTSTP, SIGINT or SIGTERM
// when one is already there, so none of its handlers can run on a half-made or half-freed screen.
// The back end restores the terminal, stops, and takes the terminal back on continue.
#pragma once

#include <signal.h>
#include <termios.h>

namespace hv::signals {

// SIGTSTP, SIGCONT, SIGWINCH, SIGINT, SIGQUIT, SIGHUP, SIGTERM.
sigset_t Handled();

// Blocks the handled signals (or the given set) for its lifetime; those that arrive meanwhile are
// delivered when it ends.
class Blocker {
 public:
  Blocker();
  explicit Blocker(const sigset_t& set);
  ~Blocker();
  Blocker(const Blocker&) = delete;
  Blocker& operator=(const Blocker&) = delete;

 private:
  sigset_t old_;
};

// Installs the recording handlers for the stop, continue and termination signals (not SIGWINCH,
// which curses handles). Idempotent; Uninstall puts back what was there.
void Install();
void Uninstall();
bool Installed();

// The first termination signal received since Install (0: none). It stays pending.
int PendingTermination();
// A stop was asked for (SIGTSTP) since the last call.
bool TakeStop();
// The process was continued (SIGCONT) since the last call.
bool TakeContinued();

// The modes to put back on `fd` when a termination signal arrives; Forget while the terminal is not
// ours (a child program has it) or is restored.
void RememberModes(int fd, const termios& modes);
void ForgetModes();
// Puts the remembered modes back now (TCSANOW: it never waits for stopped output).
void RestoreModesNow();

// Stops this process as SIGTSTP's default action does, with the terminal as it is; returns when the
// process is continued, or at once when stopping is not possible (a process group without a
// controlling shell discards the stop).
void StopSelf();

// Ends the process as `signal_number` ends it by default (used after the terminal is restored).
[[noreturn]] void EndBy(int signal_number);

}  // namespace hv::signals
