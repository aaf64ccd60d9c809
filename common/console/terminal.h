// Terminal and Clock: what the console needs from the outside world. The curses back end renders
// the screen model on a real terminal; the scripted back end (tests) plays a list of keys and keeps
// the rendered screens.
#pragma once

#include <ctime>
#include <optional>
#include <string>

#include "console/screen.h"

namespace hv {

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Brings the terminal up to date with the screen model.
  virtual void Render(const Screen& screen) = 0;
  // The next key (see keys.h); with wait false, an empty string when no key is pending.
  virtual std::string ReadKey(bool wait) = 0;
  virtual void Beep() = 0;
  // Hand the terminal to a child program, and take it back (the next Render repaints everything).
  virtual void Suspend() {}
  virtual void Resume() {}
};

// Local date and time.
struct DateTime {
  int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime Now() = 0;
};

class SystemClock final : public Clock {
 public:
  DateTime Now() override;
};

class FixedClock final : public Clock {
 public:
  explicit FixedClock(DateTime t) : t_(t) {}
  DateTime Now() override { return t_; }
  void Set(DateTime t) { t_ = t; }

 private:
  DateTime t_;
};

}  // namespace hv
