/*
 * Hands queued keys out in order, first showing on_read a copy of the last rendered screen.
 */
#include "terminal/scripted_terminal.h"

namespace hv {

void ScriptedTerminal::Type(std::string_view typed) {
  for (char c : typed) keys_.emplace_back(1, c);
}

void ScriptedTerminal::Render(const Screen& screen) {
  ++renders;
  last_render = screen;
}

std::string ScriptedTerminal::ReadKey(bool) {
  volatile char marker = 0;
  auto here = reinterpret_cast<std::uintptr_t>(&marker);
  // Lower means deeper, on a stack that grows downwards.
  if (here < deepest_stack) deepest_stack = here;
  if (on_read) on_read(last_render);
  // Tested after on_read, so the hook can still queue a key.
  if (keys_.empty()) throw ScriptEnded{};
  ++keys_read;
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

}  // namespace hv
