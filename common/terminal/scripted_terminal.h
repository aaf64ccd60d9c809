// ScriptedTerminal: a terminal for tests. It plays a list of keys and counts renders; when the keys
// run out, a read throws ScriptEnded so that a test ends where its script ends.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/terminal.h"

namespace hv {

struct ScriptEnded {};

class ScriptedTerminal final : public Terminal {
 public:
  ScriptedTerminal() = default;
  // Each character of `typed` is one key; "\r" is Enter, "\x1b" Escape, "\b" Backspace.
  explicit ScriptedTerminal(std::string_view typed) { Type(typed); }
  void Type(std::string_view typed);
  void Key(std::string key) {
    keys_.push_back(std::move(key));
  }  // one key, e.g. keys::Extended(59)

  void Render(const Screen& screen) override;
  std::string ReadKey(bool wait) override;
  void Beep() override { ++beeps; }
  void Suspend() override { ++suspends; }
  void Resume() override { ++resumes; }

  std::size_t keys_left() const { return keys_.size(); }
  // Called before each key is handed out, with the screen as last rendered (checks of random runs).
  std::function<void(const Screen&)> on_read;
  // Keys handed out, and the deepest stack address seen at a key read (to show a bounded stack).
  std::uint64_t keys_read = 0;
  std::uintptr_t deepest_stack = UINTPTR_MAX;
  int renders = 0;
  int beeps = 0;
  int suspends = 0;
  int resumes = 0;
  Screen last_render;

 private:
  std::deque<std::string> keys_;
};

}  // namespace hv
