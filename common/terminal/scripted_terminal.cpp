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
  if (keys_.empty()) throw ScriptEnded{};
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

}  // namespace hv
