// SuiteBlock: the values that survive when one program of the suite starts another. It travels in
// the environment variable HALDRAVEK_SUITE in a small versioned text form ("HVSB1;" then key=value
// pairs, values percent-encoded); members this version does not know are carried on unchanged.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace hv {

inline constexpr const char* kSuiteEnvVar = "HALDRAVEK_SUITE";

struct SuiteBlock {
  std::int16_t suiteFlag = 0;
  float bore = 0;
  float stroke = 0;
  std::int16_t cylinders = 0;
  std::array<std::string, 8> makerNames{};  // entries 1..7 are used
  // Members written by other versions or programs, passed on as they came.
  std::map<std::string, std::string> other;

  bool operator==(const SuiteBlock&) const = default;
};

// Longest maker name a block may carry; longer ones are cut when decoded.
inline constexpr std::size_t kMakerNameMax = 30;
// Longest encoded block a program reads. A block that decodes always encodes again within it.
inline constexpr std::size_t kMaxBlockSize = 8192;

std::string EncodeSuiteBlock(const SuiteBlock& block);

struct DecodedBlock {
  SuiteBlock block;
  bool cleaned = false;  // something was out of range or unprintable and was reset or removed
};
// nullopt when the text is not a block of a version this program reads (or is too large).
std::optional<DecodedBlock> DecodeSuiteBlock(std::string_view text);

// The block this process was started with: empty when the variable is not set; empty with a note
// when it does not decode, or a cleaned block with a note when it had to be cleaned. The note goes
// to *note when given (to be shown once the terminal is restored), else to stderr.
SuiteBlock SuiteBlockFromEnvironment(std::string* note = nullptr);

}  // namespace hv
