// The colours of the suite's screens by their role. Every screen uses these pairs and no others, so
// a program says what a text is (a prompt, a result, a field) rather than which PC colour numbers
// it has: `console.SetColors(colors::kInverse)`.
#pragma once

namespace hv {

struct ColorPair {
  int foreground = 7;
  int background = 0;
  bool operator==(const ColorPair&) const = default;
};

namespace colors {

inline constexpr ColorPair kNormal{7, 0};         // grey on black: texts and prompts
inline constexpr ColorPair kBright{15, 0};        // white on black: results and headings
inline constexpr ColorPair kInverse{0, 7};        // black on grey: answer fields, key hints
inline constexpr ColorPair kChangeHint{0, 15};    // black on white: how to change a value
inline constexpr ColorPair kBlinkWarning{16, 7};  // blinking black on grey: a warning
inline constexpr ColorPair kTitleBar{15, 1};      // white on blue: the master menu's title

}  // namespace colors
}  // namespace hv
